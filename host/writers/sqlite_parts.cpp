// sqlite_parts.cpp - a part of a new SQLite file's table, its batches inserted on a thread of its
// own.
#include "sqlite_parts.h"

#include <string>
#include <utility>

#include "output_safety.h"

namespace zuved::writers {

using output::WriteError;

namespace {

// Rows go in at the end of small tables: a small cache holds what is
// touched again.
constexpr const char kPartPragmas[] =
    "PRAGMA page_size = 16384; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
    "PRAGMA locking_mode = EXCLUSIVE; PRAGMA cache_size = -256; BEGIN";

}  // namespace

SqlitePart::SqlitePart(const std::string& outputPath, std::string columnsDefinition, size_t columns,
                       size_t rowsPerStatement)
    : file_(outputPath), definition_(std::move(columnsDefinition)) {
  if (sqlite3_open_v2(file_.temporaryPath().c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string message = std::string("cannot open a part of ") + outputPath + ": " +
                                (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
    sqlite3_close(db_);
    throw WriteError(message);
  }
  try {
    exec(kPartPragmas);
    inserter_.emplace(db_, columns, rowsPerStatement, "cannot add rows to",
                      [this](const std::string& what) { return failure(what); });
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
}

SqlitePart::~SqlitePart() {
  inserter_.reset();
  sqlite3_close(db_);  // a part not closed is thrown away: nothing to keep
}

// The batch as a table of its own, made on the inserting thread.
void SqlitePart::take(EncodedBatch& batch, size_t number) {
  const std::string table = "\"" + tableName(number) + "\"";
  inserter_->take(batch, table, "CREATE TABLE " + table + " " + definition_);
}

void SqlitePart::close() {
  inserter_->wait();
  inserter_.reset();
  exec("COMMIT");
  const int rc = sqlite3_close(db_);
  db_ = nullptr;
  if (rc != SQLITE_OK) throw WriteError("cannot close a part of " + file_.finalPath());
}

void SqlitePart::exec(const std::string& sql) {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw failure("cannot write");
}

WriteError SqlitePart::failure(const std::string& what) const {
  return WriteError(what + " a part of " + file_.finalPath() + ": " + sqlite3_errmsg(db_));
}

}  // namespace zuved::writers
