// column_roles.h - each column's role from its field's type.
#pragma once

#include <vector>

#include "zuved/examine/facts.h"
#include "zuved/value.h"

namespace zuved::detail {

// Sets the role (and a choice column's texts) of every column: from the
// field records in `definition` when there is one per column, else from the
// value kind alone.
void assignRoles(std::vector<Column>& columns, const examine::DefinitionFacts* definition);

}  // namespace zuved::detail
