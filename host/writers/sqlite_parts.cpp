// sqlite_parts.cpp - a part of a new SQLite file's table, its batches inserted on a thread of its
// own.
#include "sqlite_parts.h"

#include <stdexcept>

#include "output_safety.h"
#include "signal_free_thread.h"

namespace zuved::writers {

using output::startSignalFreeThread;
using output::WriteError;

namespace {

// Rows go in at the end of small tables: a small cache holds what is
// touched again.
constexpr const char kPartPragmas[] =
    "PRAGMA page_size = 16384; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
    "PRAGMA locking_mode = EXCLUSIVE; PRAGMA cache_size = -256; BEGIN";

std::string insertStatement(const std::string& table, size_t rows, size_t columns) {
  std::string sql = "INSERT INTO \"" + table + "\" VALUES ";
  for (size_t r = 0; r < rows; ++r) {
    sql += r > 0 ? ", (" : "(";
    for (size_t i = 0; i < columns; ++i) sql += i > 0 ? ", ?" : "?";
    sql += ')';
  }
  return sql;
}

}  // namespace

SqlitePart::SqlitePart(const std::string& outputPath, std::string columnsDefinition, size_t columns,
                       size_t rowsPerStatement)
    : file_(outputPath),
      definition_(std::move(columnsDefinition)),
      columns_(columns),
      rowsPerStatement_(rowsPerStatement) {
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
    thread_ = startSignalFreeThread([this] { run(); });
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
}

SqlitePart::~SqlitePart() {
  stop();
  sqlite3_close(db_);  // a part not closed is thrown away: nothing to keep
}

void SqlitePart::take(EncodedBatch& batch, size_t number) {
  {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return !work_; });
    if (failure_) std::rethrow_exception(failure_);
    std::swap(batch, inserting_);
    number_ = number;
    work_ = true;
  }
  wake_.notify_one();
  batch.rows = 0;
  batch.bytes.clear();
}

void SqlitePart::close() {
  {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return !work_; });
    if (failure_) std::rethrow_exception(failure_);
  }
  stop();
  exec("COMMIT");
  const int rc = sqlite3_close(db_);
  db_ = nullptr;
  if (rc != SQLITE_OK) throw WriteError("cannot close a part of " + file_.finalPath());
}

void SqlitePart::stop() noexcept {
  if (!thread_.joinable()) return;
  {
    std::lock_guard guard(lock_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void SqlitePart::run() noexcept {
  std::unique_lock guard(lock_);
  for (;;) {
    wake_.wait(guard, [this] { return work_ || quit_; });
    if (!work_) return;
    if (!failure_) {
      guard.unlock();
      std::exception_ptr failure;
      try {
        insert(inserting_, number_);
      } catch (...) {
        failure = std::current_exception();
      }
      guard.lock();
      failure_ = failure;
    }
    work_ = false;
    idle_.notify_all();
  }
}

// The batch as a table of its own: its rows rowsPerStatement_ to an
// INSERT, the rest with one of their number.
void SqlitePart::insert(EncodedBatch& batch, size_t number) {
  const std::string table = tableName(number);
  exec("CREATE TABLE \"" + table + "\" " + definition_);
  const char* at = batch.bytes.data();
  sqlite3_stmt* statement = nullptr;
  size_t statementRows = 0;
  for (size_t first = 0; first < batch.rows; first += rowsPerStatement_) {
    const size_t rows = std::min(rowsPerStatement_, batch.rows - first);
    if (rows != statementRows) {
      sqlite3_finalize(statement);
      statement = nullptr;
      const std::string sql = insertStatement(table, rows, columns_);
      if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        fail("cannot add rows to");
      statementRows = rows;
    }
    // The batch's bytes are not touched until the statement has run.
    at = bindEncodedRows(statement, at, rows, columns_);
    const int rc = at == nullptr ? SQLITE_ERROR : sqlite3_step(statement);
    if (rc != SQLITE_DONE) {
      sqlite3_finalize(statement);
      fail(at == nullptr ? "cannot bind a value for" : "cannot insert a row into");
    }
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  batch.rows = 0;
  batch.bytes.clear();
}

void SqlitePart::exec(const std::string& sql) {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail("cannot write");
}

void SqlitePart::fail(const std::string& what) {
  throw WriteError(what + " a part of " + file_.finalPath() + ": " + sqlite3_errmsg(db_));
}

}  // namespace zuved::writers
