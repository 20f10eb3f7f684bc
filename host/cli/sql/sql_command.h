// zuved sql: its options, as main parses them, and the command.
#pragma once

#include <string>
#include <vector>

#include "commands.h"
#include "zuved/dates.h"

namespace zuved::cli {

struct SqlOptions {
  std::string query;
  std::vector<std::string> databases;  // each a table under its base name
  std::string format = "csv";
  std::string output;
  std::string delimiter = ",";
  std::string nullText;
  bool noHeader = false;
  std::string sqlDialect = "sqlite";
  bool append = false;
  bool replace = false;
  bool isoDates = true;  // --dates: iso (default) or delivered
  std::string dateOrder = "mdy";
  int centuryPivot = zuved::kDefaultCenturyPivot;
  bool emptyAsNull = false;        // the tables' empty texts and blank digit strings are NULL
  std::vector<std::string> given;  // the long names of the options given
};

int runSql(const CommonOptions& common, const SqlOptions& options);

}  // namespace zuved::cli
