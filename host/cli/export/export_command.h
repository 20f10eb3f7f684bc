// zuved export: the command, over the options of export_options.h.
#pragma once

#include <string>

#include "commands.h"
#include "export_options.h"

namespace zuved::cli {

int runExport(const CommonOptions& common, const ExportOptions& options);

// The name of the table a database is exported as.
std::string tableNameOf(const ExportOptions& options, const std::string& database);

}  // namespace zuved::cli
