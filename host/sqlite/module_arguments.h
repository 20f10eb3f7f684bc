// The arguments of CREATE VIRTUAL TABLE ... USING zuved(...): which database,
// how its text and dates are read, and which filter reads it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "zuved/dates.h"

namespace zuved::sqlite {

struct TableArguments {
  std::string path;  // the definition file
  std::string encoding = "cp437";
  bool lenient = false;
  bool emptyAsNull = false;  // an empty text and a digit string without a digit are NULL
  // Dates as YYYY-MM-DD (the SQL outputs' --dates iso) or as delivered.
  bool isoDates = true;
  DateRule dateRule;
  std::optional<std::string> filter;  // the filter library; default: located
};

// Reads `key=value` arguments (values bare, 'quoted' or "quoted", a quote
// doubled inside); a single argument without `=` is the path. Throws
// std::invalid_argument naming what is wrong, an argument given twice too.
TableArguments parseTableArguments(const std::vector<std::string>& arguments);

// The definition file a table reads: a relative `path` taken from the folder
// of the database file that holds the table (`databaseFile`, as SQLite names
// it), so that a file of tables moves together with its databases; as it is
// (from the working folder) for an absolute path or a table held in no file
// (in memory, temp: `databaseFile` empty or null).
std::string resolvedPath(const std::string& path, const char* databaseFile);

// `text` as an SQL string literal, for the arguments a caller writes.
std::string quoteArgument(const std::string& text);

}  // namespace zuved::sqlite
