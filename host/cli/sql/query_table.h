// The result of a query as the export writers take it: a table of columns
// named and typed from the statement, and each result row as a row of
// values.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "writer.h"
#include "zuved/value.h"

namespace zuved::cli {

class QueryTable {
 public:
  // The columns of `statement`, which has just stepped to its first row
  // (or to its end, `hasRow` false): a column's kind is its declared type,
  // else the kind of its first value.
  QueryTable(sqlite3_stmt* statement, bool hasRow, std::string name);

  const Table& table() const noexcept { return table_; }
  // The statement's current row; valid until the next step.
  const zuved::Row& row(uint32_t index);

 private:
  sqlite3_stmt* statement_;
  std::vector<zuved::Column> columns_;
  Table table_;
  std::vector<zuved::Value> values_;
  std::vector<std::string> wide_;  // integers beyond 32 bits, as text
  zuved::Row row_;
};

}  // namespace zuved::cli
