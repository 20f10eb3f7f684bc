// batch_inserter.cpp - batches of encoded rows inserted on a thread of their own.
#include "batch_inserter.h"

#include <algorithm>
#include <utility>

#include "signal_free_thread.h"

namespace zuved::writers {

using output::startSignalFreeThread;

// At least one row goes to a statement, since a step of zero would keep the loop in insert() from
// ever advancing.
BatchInserter::BatchInserter(sqlite3* db, size_t columns, size_t rowsPerStatement,
                             std::string addRowsTo, Failure failure)
    : db_(db),
      columns_(columns),
      rowsPerStatement_(std::max<size_t>(rowsPerStatement, 1)),
      addRowsTo_(std::move(addRowsTo)),
      failure_(std::move(failure)) {
  // Started in the body because the mutex and condition variables are declared after thread_ and
  // must exist before run() uses them.
  thread_ = startSignalFreeThread([this] { run(); });
}

BatchInserter::~BatchInserter() { stop(); }

// Swapping hands over the bytes without copying and gives the caller the emptied store of the
// batch before. On a throw `batch` is left as it was.
void BatchInserter::take(EncodedBatch& batch, std::string table, std::string first) {
  {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return !work_; });
    // failed_ is never cleared, so every later take() or wait() throws it again.
    if (failed_) std::rethrow_exception(failed_);
    std::swap(batch, inserting_);
    table_ = std::move(table);
    first_ = std::move(first);
    work_ = true;
  }
  wake_.notify_one();
  batch.rows = 0;
  batch.bytes.clear();
}

void BatchInserter::wait() {
  std::unique_lock guard(lock_);
  idle_.wait(guard, [this] { return !work_; });
  if (failed_) std::rethrow_exception(failed_);
}

void BatchInserter::stop() noexcept {
  // False on a second call, so the destructor may follow an explicit stop().
  if (thread_.joinable()) {
    {
      std::lock_guard guard(lock_);
      quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  // Only after the join, as the thread may still be using the statements until then.
  finalize();
}

void BatchInserter::run() noexcept {
  std::unique_lock guard(lock_);
  for (;;) {
    wake_.wait(guard, [this] { return work_ || quit_; });
    // work_ is tested rather than quit_, so a batch handed over before stop() still goes in.
    if (!work_) return;
    // No batch is handed over after a failure (take() throws it instead).
    guard.unlock();
    std::exception_ptr failure;
    try {
      // Runs without the lock; work_ stays set meanwhile, which keeps take() from changing the
      // batch, table_ and first_.
      insert(inserting_);
    } catch (...) {
      failure = std::current_exception();
    }
    guard.lock();
    failed_ = failure;
    work_ = false;
    idle_.notify_all();
  }
}

// What a failure says is taken from the connection before anything else
// is done with it; a statement that failed is finalized by stop().
void BatchInserter::insert(EncodedBatch& batch) {
  // Runs before any INSERT is prepared, since preparing fails if the table it names does not exist
  // yet.
  if (!first_.empty() && sqlite3_exec(db_, first_.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw failure_("cannot write");
  if (table_ != preparedFor_) {
    finalize();
    preparedFor_ = table_;
  }
  const char* at = batch.bytes.data();
  // With 100 rows to a statement, 250 rows run full_ twice and then tail_ with 50.
  for (size_t done = 0; done < batch.rows; done += rowsPerStatement_) {
    const size_t rows = std::min(rowsPerStatement_, batch.rows - done);
    // The tail statement is kept while batches end with the same number of rows, and replaced when
    // that number changes.
    if (rows < rowsPerStatement_ && rows != tailRows_) {
      sqlite3_finalize(tail_);
      tail_ = nullptr;
    }
    // A reference, so that a statement prepared below is stored in the member and reused by later
    // batches.
    sqlite3_stmt*& statement = rows == rowsPerStatement_ ? full_ : tail_;
    if (statement == nullptr) {
      statement = prepare(rows);
      if (rows < rowsPerStatement_) tailRows_ = rows;
    }
    // The batch's bytes are not touched until the statement has run.
    at = bindEncodedRows(statement, at, rows, columns_);
    if (at == nullptr) throw failure_("cannot bind a value for");
    if (sqlite3_step(statement) != SQLITE_DONE) throw failure_("cannot insert a row into");
    sqlite3_reset(statement);
  }
  batch.rows = 0;
  batch.bytes.clear();
}

// Two columns and three rows give VALUES (?, ?), (?, ?), (?, ?). table_ is inserted as it stands,
// so the caller must have quoted it.
sqlite3_stmt* BatchInserter::prepare(size_t rows) {
  std::string sql = "INSERT INTO " + table_ + " VALUES ";
  for (size_t r = 0; r < rows; ++r) {
    sql += r > 0 ? ", (" : "(";
    for (size_t i = 0; i < columns_; ++i) sql += i > 0 ? ", ?" : "?";
    sql += ')';
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK)
    throw failure_(addRowsTo_);
  return statement;
}

// Finalizing a null statement does nothing, so this may run at any time, even twice.
void BatchInserter::finalize() noexcept {
  sqlite3_finalize(full_);
  sqlite3_finalize(tail_);
  full_ = nullptr;
  tail_ = nullptr;
  tailRows_ = 0;
  preparedFor_.clear();
}

}  // namespace zuved::writers
