// Batches of rows in their compact form (sqlite_rows.h) inserted through
// one SQLite connection by a thread of its own, one batch at a time, so
// that gathering the next batch and inserting this one overlap: the
// inserting thread of each part of a new file (sqlite_parts.h) and of an
// existing file that --append adds to. A batch's rows go in rowsPerStatement
// to an INSERT and the rest by one INSERT of their number. After a failure
// nothing more goes in; the first failure is thrown to whoever hands over
// or waits next.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "output_safety.h"
#include "sqlite_rows.h"

namespace zuved::writers {

// Rows gathered for one hand-over, in their compact form.
struct EncodedBatch {
  ByteStore bytes;
  size_t rows = 0;
};

class BatchInserter {
 public:
  // The error of a step that failed, `what` ("cannot insert a row into")
  // said of the file, with the connection's own message.
  using Failure = std::function<output::WriteError(const std::string& what)>;

  // Rows of `columns` values through `db`, which the thread uses alone
  // until stop(). `addRowsTo` says what could not be done when SQLite
  // refuses an INSERT's text ("cannot add rows to").
  BatchInserter(sqlite3* db, size_t columns, size_t rowsPerStatement, std::string addRowsTo,
                Failure failure);
  ~BatchInserter();
  BatchInserter(const BatchInserter&) = delete;
  BatchInserter& operator=(const BatchInserter&) = delete;

  // Hands `batch` over, once the batch before is in, to go into `table`
  // (what an INSERT names: the table, with its columns or not) after
  // `first` (SQL run before the rows; empty for none). `batch` comes back
  // empty. The first failure is thrown here instead.
  void take(EncodedBatch& batch, std::string table, std::string first = {});
  // Until the batch handed over is in; the first failure is thrown here.
  void wait();
  // Ends the thread once the batch it has is in (or failed), with its
  // statements: the connection is the caller's again.
  void stop() noexcept;

 private:
  void run() noexcept;
  void insert(EncodedBatch& batch);
  sqlite3_stmt* prepare(size_t rows);
  void finalize() noexcept;

  sqlite3* db_;
  size_t columns_;
  size_t rowsPerStatement_;
  std::string addRowsTo_;
  Failure failure_;

  // The thread's, while work_ is set.
  EncodedBatch inserting_;
  std::string table_;
  std::string first_;
  // The statements of the table they were prepared for: rowsPerStatement_
  // rows at a time, and the rows left at the end.
  std::string preparedFor_;
  sqlite3_stmt* full_ = nullptr;
  sqlite3_stmt* tail_ = nullptr;
  size_t tailRows_ = 0;

  std::thread thread_;
  std::mutex lock_;
  std::condition_variable wake_;  // work_ or quit_ was set
  std::condition_variable idle_;  // work_ was cleared
  bool work_ = false;
  bool quit_ = false;
  std::exception_ptr failed_;  // the first failure
};

}  // namespace zuved::writers
