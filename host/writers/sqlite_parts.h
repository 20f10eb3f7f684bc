// The rows of a table of a new SQLite file, inserted on several threads:
// each part is a file of its own beside the output, written through a
// connection of its own by a thread of its own, and each batch of rows a
// table of its part. Once every batch is in, the output's table takes them
// in their order, by INSERT INTO ... SELECT * FROM, which SQLite runs as a
// copy of the stored records that binds and decodes nothing; that copy is
// a small part of what inserting the rows costs, so the rest is spread
// over the parts' threads.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "atomic_file.h"
#include "sqlite_rows.h"

namespace zuved::writers {

// Rows gathered for one hand-over, in their compact form.
struct EncodedBatch {
  ByteStore bytes;
  size_t rows = 0;
};

class SqlitePart {
 public:
  // A part beside `outputPath` (removed when the part goes) whose tables
  // have the columns of `columnsDefinition` ("(\"a\" TEXT, ...)"), filled
  // by INSERTs of `rowsPerStatement` rows of `columns` values.
  SqlitePart(const std::string& outputPath, std::string columnsDefinition, size_t columns,
             size_t rowsPerStatement);
  ~SqlitePart();
  SqlitePart(const SqlitePart&) = delete;
  SqlitePart& operator=(const SqlitePart&) = delete;

  // Hands `batch` over as table `tableName(number)` of the part, once the
  // part is done with the one before; `batch` comes back empty. A failure
  // of an earlier batch is thrown here instead.
  void take(EncodedBatch& batch, size_t number);
  // Waits for the batch in hand, ends the thread and closes the connection,
  // so that another connection may read the part; throws a failure.
  void close();

  const std::string& path() const noexcept { return file_.temporaryPath(); }
  static std::string tableName(size_t number) { return "b" + std::to_string(number); }

 private:
  void run() noexcept;
  void insert(EncodedBatch& batch, size_t number);
  void exec(const std::string& sql);
  [[noreturn]] void fail(const std::string& what);
  void stop() noexcept;

  output::AtomicFile file_;  // never committed: removed with the part
  std::string definition_;
  size_t columns_;
  size_t rowsPerStatement_;
  sqlite3* db_ = nullptr;

  EncodedBatch inserting_;  // the thread's, while work_ is set
  size_t number_ = 0;       // of the batch in inserting_
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable wake_;  // work_ or quit_ was set
  std::condition_variable idle_;  // work_ was cleared
  bool work_ = false;
  bool quit_ = false;
  std::exception_ptr failure_;
};

}  // namespace zuved::writers
