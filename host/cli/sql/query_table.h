// The result of a query as the export writers take it: a table of columns
// named from the statement and typed from all of the result's values, and
// each row of the spooled result as a row of values of those types.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "result_spool.h"
#include "writer.h"
#include "zuved/value.h"

namespace zuved::cli {

class QueryTable {
 public:
  // The columns of `query`, whose values were `seen` (ResultSpool): a
  // column that held a text is text; else one that held a real is a double;
  // else one that held integers is a 32-bit integer, or a 64-bit one when a
  // value needs it. NULLs decide nothing: a column of none but NULLs (or of
  // no rows, or of values not seen) is its declared type, else text.
  QueryTable(sqlite3_stmt* query, const std::vector<ColumnValues>& seen, std::string name);

  const table::Table& table() const noexcept { return table_; }
  // The row `statement` (the query, or the spool's read-back) has stepped
  // to, each value in its column's type; valid until the next step.
  const zuved::Row& row(sqlite3_stmt* statement, uint32_t index);

 private:
  std::vector<zuved::Column> columns_;
  table::Table table_;
  std::vector<zuved::Value> values_;
  std::vector<std::string> texts_;  // numbers in a text column, as text
  zuved::Row row_;
};

}  // namespace zuved::cli
