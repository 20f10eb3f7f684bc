// The definition file of a schema, composed with the database maker: the
// field table, the choice lists and masks in the text pool, the names.
#pragma once

#include "make/schema.h"
#include "zuved/maker/database_builder.h"

namespace zuved::cli::make {

// Throws a bad-input MakeError (naming `source`) when a table grows past
// what a reader can find its way through.
maker::DatabaseBuilder composeDefinition(const Schema& schema, const std::string& source);

}  // namespace zuved::cli::make
