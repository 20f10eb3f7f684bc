// A connection with zuved_sqlite.so loaded, and rows read back with each
// cell's type and exact value, so that two tables compare cell by cell.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace zuved::test {

// A cell as SQLite holds it: its type and its exact value (a real by its
// bits, text by its bytes).
struct TypedCell {
  int type = SQLITE_NULL;
  std::string value;
  bool operator==(const TypedCell&) const = default;
};
using TypedRows = std::vector<std::vector<TypedCell>>;

class ExtensionConnection {
 public:
  ExtensionConnection();  // an in-memory database with the extension loaded
  // The database file `path` (created if missing) with the extension loaded.
  explicit ExtensionConnection(const std::string& path);
  ~ExtensionConnection();
  ExtensionConnection(const ExtensionConnection&) = delete;
  ExtensionConnection& operator=(const ExtensionConnection&) = delete;

  // Runs `sql`; returns SQLite's result code, the message in `error`.
  int exec(const std::string& sql, std::string* error = nullptr);
  // The rows of `sql`; the result code (SQLITE_DONE when it ran to its end)
  // and message of a failure in `rc` and `error`.
  TypedRows rows(const std::string& sql, int* rc = nullptr, std::string* error = nullptr);
  // One integer: the first cell of the first row.
  long long integer(const std::string& sql);
  long long recordsRead() { return integer("SELECT zuved_records_read()"); }

 private:
  sqlite3* db_ = nullptr;
};

// 'text' as an SQL literal.
std::string sqlText(const std::string& text);

}  // namespace zuved::test
