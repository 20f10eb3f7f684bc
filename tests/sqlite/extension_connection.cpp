// extension_connection.cpp - zuved_sqlite.so loaded into a connection of the test.
#include "extension_connection.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace zuved::test {

// Opens an SQLite connection with the extension under test loaded and turns query results into
// cells that compare exactly. Both constructors end in the one taking a path, which throws if the
// open or the load fails. exec reports failure by result code, while rows steps a single statement
// and keeps the rows it read before a failure. Called without rc, rows throws instead, and integer
// relies on that.
ExtensionConnection::ExtensionConnection() : ExtensionConnection(":memory:") {}

ExtensionConnection::ExtensionConnection(const std::string& path) {
  // The host library's document registry lives as long as the process; a
  // connection's close unloads the extension, and the leak checker would
  // take what the unloaded registry held for leaked. Held loaded here.
  static void* const held = dlopen(ZUVED_TEST_EXTENSION, RTLD_NOW | RTLD_NODELETE);
  (void)held;
  // sqlite3_open can hand back a handle even when it fails, so the failure branch closes it.
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    sqlite3_close(db_);
    throw std::runtime_error("cannot open SQLite on " + path);
  }
  // Extension loading is off by default, and the load below would be refused without this.
  sqlite3_enable_load_extension(db_, 1);
  char* error = nullptr;
  if (sqlite3_load_extension(db_, ZUVED_TEST_EXTENSION, nullptr, &error) != SQLITE_OK) {
    std::string message = error != nullptr ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error("cannot load " ZUVED_TEST_EXTENSION ": " + message);
  }
}

ExtensionConnection::~ExtensionConnection() { sqlite3_close(db_); }

int ExtensionConnection::exec(const std::string& sql, std::string* error) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (error != nullptr) *error = message != nullptr ? message : "";
  sqlite3_free(message);
  return rc;
}

TypedRows ExtensionConnection::rows(const std::string& sql, int* rc, std::string* error) {
  sqlite3_stmt* statement = nullptr;
  int result = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
  TypedRows out;
  // A failed prepare skips the loop with its code still in result; after a step only SQLITE_ROW
  // keeps it going.
  while (result == SQLITE_OK || result == SQLITE_ROW) {
    result = sqlite3_step(statement);
    if (result != SQLITE_ROW) break;
    std::vector<TypedCell> cells;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      TypedCell c;
      // Read before the value, because the type is undefined once a column call has converted it.
      c.type = sqlite3_column_type(statement, i);
      if (c.type == SQLITE_INTEGER) {
        c.value = std::to_string(sqlite3_column_int64(statement, i));
      } else if (c.type == SQLITE_FLOAT) {
        const double d = sqlite3_column_double(statement, i);
        c.value.resize(sizeof d);
        std::memcpy(c.value.data(), &d, sizeof d);
      } else if (c.type != SQLITE_NULL) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
        c.value.assign(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, i)));
      }
      cells.push_back(std::move(c));
    }
    out.push_back(std::move(cells));
  }
  // Copied before the finalize, as SQLite owns the text and later calls may overwrite it.
  const std::string message = sqlite3_errmsg(db_);
  sqlite3_finalize(statement);
  if (rc != nullptr) *rc = result;
  if (error != nullptr) *error = message;
  if (rc == nullptr && result != SQLITE_DONE) throw std::runtime_error(sql + ": " + message);
  return out;
}

long long ExtensionConnection::integer(const std::string& sql) {
  const TypedRows r = rows(sql);
  if (r.empty() || r[0].empty()) throw std::runtime_error(sql + ": no value");
  return std::stoll(r[0][0].value);
}

std::string sqlText(const std::string& text) {
  std::string out = "'";
  // Doubling each quote turns O'Brien into 'O''Brien'.
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

}  // namespace zuved::test
