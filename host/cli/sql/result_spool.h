// A query's whole result, kept before any of it is written: a column's type
// in an output comes first (in its CREATE TABLE, the header of a stream),
// yet the result's last value may be the one that decides it. The rows go into a
// temporary SQLite table of the query's own connection, which SQLite keeps in
// a file once they outgrow its page cache, so a result of any size costs
// bounded memory; they are read back in their order.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zuved::cli {

// The kinds of value a result column held, over all its rows.
struct ColumnValues {
  bool integer = false;  // an integer within 32 bits
  bool wide = false;     // an integer beyond 32 bits
  bool real = false;
  bool text = false;  // a text or a blob
};

// Whether the type of each of `query`'s columns is known before its first
// row, so that its rows need no spool: each column is a zuved table's own
// (declared INTEGER, REAL, TEXT, DATE or TIME, which its values always are,
// or NULL), and the statement has no compound part (UNION, INTERSECT,
// EXCEPT, VALUES) that could put values of another type under a declared
// column. Any doubt spools.
bool typedByDeclarations(sqlite3_stmt* query);

class ResultSpool {
 public:
  // Ready to spool the rows of `query`, a statement of `db` not yet stepped.
  // `db` keeps its temporary tables in a file (PRAGMA temp_store = FILE,
  // set before any table is made: setting it drops them). Throws
  // std::runtime_error when the spool cannot be made.
  ResultSpool(sqlite3* db, sqlite3_stmt* query);
  ~ResultSpool();
  ResultSpool(const ResultSpool&) = delete;
  ResultSpool& operator=(const ResultSpool&) = delete;

  // Steps the query to its end, every row into the spool; returns SQLite's
  // last result code, SQLITE_DONE when the whole result was kept.
  int fill();

  const std::vector<ColumnValues>& columns() const noexcept { return columns_; }
  uint64_t rows() const noexcept { return rows_; }
  // The rows in their order: a statement with the query's columns, to step.
  sqlite3_stmt* readBack();

 private:
  sqlite3_stmt* prepare(const std::string& sql);
  void exec(const char* sql);

  sqlite3* db_;
  sqlite3_stmt* query_;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
  bool inTransaction_ = false;
  std::vector<ColumnValues> columns_;
  uint64_t rows_ = 0;
};

}  // namespace zuved::cli
