// result_spool.cpp - a query's rows kept in a temporary table, each column's
// kinds of value counted on the way.
#include "result_spool.h"

#include <cctype>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "zuved/ascii_case.h"

namespace zuved::cli {
namespace {

// No database's table can have this name: a table is named by a file's base
// name, which holds no '/'.
constexpr const char kSpoolTable[] = "temp.\"zuved/result\"";

bool isWordByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

bool typedByDeclarations(sqlite3_stmt* query) {
  for (int i = 0; i < sqlite3_column_count(query); ++i) {
    const char* declared = sqlite3_column_decltype(query, i);
    if (declared == nullptr) return false;
    bool known = false;
    for (const char* type : {"INTEGER", "REAL", "TEXT", "DATE", "TIME"})
      known = known || zuved::sameIgnoringAsciiCase(declared, type);
    if (!known) return false;
  }
  // Every word of the statement, wherever it stands (a word in a string or
  // a name spools too, which costs time, not truth).
  const std::string_view sql = sqlite3_sql(query) != nullptr ? sqlite3_sql(query) : "";
  for (size_t at = 0; at < sql.size();) {
    if (!isWordByte(sql[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < sql.size() && isWordByte(sql[end])) ++end;
    const std::string_view word = sql.substr(at, end - at);
    for (const char* compound : {"UNION", "INTERSECT", "EXCEPT", "VALUES"})
      if (zuved::sameIgnoringAsciiCase(word, compound)) return false;
    at = end;
  }
  return true;
}

ResultSpool::ResultSpool(sqlite3* db, sqlite3_stmt* query)
    : db_(db), query_(query), columns_(static_cast<size_t>(sqlite3_column_count(query))) {
  // One transaction for all the rows.
  std::string create = std::string("CREATE TABLE ") + kSpoolTable + "(";
  std::string insert = std::string("INSERT INTO ") + kSpoolTable + " VALUES(";
  std::string select = "SELECT ";
  for (size_t i = 0; i < columns_.size(); ++i) {
    const std::string name = "c" + std::to_string(i);
    const char* comma = i > 0 ? ", " : "";
    create += comma + name;  // no type: each value kept as it is
    insert += std::string(comma) + "?";
    select += comma + name;
  }
  exec((create + ")").c_str());
  exec("BEGIN");
  inTransaction_ = true;
  insert_ = prepare(insert + ")");
  read_ = prepare(select + " FROM " + kSpoolTable + " ORDER BY rowid");
}

ResultSpool::~ResultSpool() {
  sqlite3_finalize(insert_);
  sqlite3_finalize(read_);
  // The spool is the connection's alone: its rows go with the transaction.
  if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void ResultSpool::exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("cannot keep the query's result: ") + sqlite3_errmsg(db_));
}

sqlite3_stmt* ResultSpool::prepare(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("cannot keep the query's result: ") + sqlite3_errmsg(db_));
  return statement;
}

int ResultSpool::fill() {
  int rc;
  while ((rc = sqlite3_step(query_)) == SQLITE_ROW) {
    for (size_t i = 0; i < columns_.size(); ++i) {
      const int col = static_cast<int>(i);
      ColumnValues& seen = columns_[i];
      switch (sqlite3_column_type(query_, col)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER: {
          const sqlite3_int64 n = sqlite3_column_int64(query_, col);
          if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            seen.wide = true;
          else
            seen.integer = true;
          break;
        }
        case SQLITE_FLOAT: seen.real = true; break;
        default: seen.text = true; break;
      }
      rc = sqlite3_bind_value(insert_, col + 1, sqlite3_column_value(query_, col));
      if (rc != SQLITE_OK) return rc;
    }
    rc = sqlite3_step(insert_);
    sqlite3_reset(insert_);
    if (rc != SQLITE_DONE) return rc;
    ++rows_;
  }
  return rc;
}

sqlite3_stmt* ResultSpool::readBack() { return read_; }

}  // namespace zuved::cli
