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

#include <cstddef>
#include <optional>
#include <string>

#include "atomic_file.h"
#include "batch_inserter.h"

namespace zuved::writers {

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
  void exec(const std::string& sql);
  output::WriteError failure(const std::string& what) const;

  output::AtomicFile file_;  // never committed: removed with the part
  std::string definition_;
  sqlite3* db_ = nullptr;
  std::optional<BatchInserter> inserter_;  // until closed
};

}  // namespace zuved::writers
