// `zuved make SCHEMA.json ROWS.csv --output NAME.DBA`: writes a database,
// its definition file and its data file (NAME.dbm), from a schema and rows.
// Nothing is written when the input is refused: the data file is streamed
// to a temporary name and both files are renamed into place at the end.
#pragma once

#include <string>

namespace zuved::cli {

struct MakeOptions {
  std::string schema;
  std::string rows;
  std::string output;
  std::string encoding = "cp437";
  std::string delimiter = ",";
  std::string nullText;
  std::string dateOrder = "mdy";  // the order the rows' dates are written in
  bool noHeader = false;
  bool quiet = false;
};

inline constexpr const char kMakeExitCodeHelp[] =
    "Exit codes: 0 the database was written; 1 usage error, or a schema or rows\n"
    "that are refused (the message names the line and column); 2 an input that\n"
    "cannot be read or an output that cannot be created; 4 an output failed\n"
    "while being written; 129, 130, 143 ended by SIGHUP, SIGINT, SIGTERM.\n"
    "Nothing is written unless the exit code is 0.";

int runMake(const MakeOptions& options);

}  // namespace zuved::cli
