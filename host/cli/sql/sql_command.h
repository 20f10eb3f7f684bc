// zuved sql: its options, as main parses them, and the command.
#pragma once

#include <string>

#include "commands.h"
#include "export/export_options.h"

namespace zuved::cli {

struct SqlOptions {
  std::string query;
  // The databases, each a table under its base name, and how the result is
  // written: the export's own options, checked as the export checks them.
  // The date options are the tables', taken by every format.
  ExportOptions result;
  bool isoDates = true;  // --dates: the tables' dates iso (default) or delivered
};

int runSql(const CommonOptions& common, const SqlOptions& options);

}  // namespace zuved::cli
