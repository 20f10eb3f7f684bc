// SQLite database files, written through SQLite's own library: one table
// named after the database, prepared INSERTs whose parameters take the
// values (no value is ever part of an SQL text). Rows are gathered and go
// in many to a statement: most of what SQLite spends on a statement (its
// cursor, its start and its halt) is spent per step, not per row. Rows read
// on several threads are put in their compact form there (sqlite_rows.h)
// and reach the writer as bytes, so that the reading does not wait on one
// thread. A full batch goes to a thread that inserts it, so that reading
// the next batch and inserting this one overlap: for a new file, to one of
// several parts, each a file of its own that the table takes in order once
// every row is in (sqlite_parts.h); with --append, to the one thread that
// uses the file's connection.
//
// A new file is built under a temporary name beside the final one and
// renamed into place once complete, never beside another file's journal
// or log (sqlite_target.h). Nobody else can see it meanwhile and it
// is thrown away if anything fails, so SQLite may skip its journal and its
// syncs there; the whole file is synced once before the rename. With
// --append an existing file is changed in place, inside one transaction
// with the file's own journal and sync settings, so that an export that
// stops part-way is rolled back and leaves the file as it was: after any
// failure the file is opened and read once more, so that SQLite plays back
// a journal that a failed rollback left behind, and no journal remains.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "atomic_file.h"
#include "batch_inserter.h"
#include "output_safety.h"
#include "sql_table.h"
#include "sql_values.h"
#include "sqlite_parts.h"
#include "sqlite_rows.h"
#include "sqlite_target.h"
#include "writer.h"
#include "writer_limits.h"
#include "zuved/dates.h"

namespace zuved::writers {

using output::AtomicFile;
using output::OutputBuffer;
using output::RefusedOutput;
using output::WriteError;
using table::appendQuotedIdentifier;
using table::appendStringLiteral;
using table::appendTableWithColumns;
using table::columnDefinitions;
using table::createTableStatement;
using table::OutputColumn;
using table::SqlDialect;
using table::SqlNames;
using table::sqlNames;
using table::sqlTypeName;
using table::Table;
namespace interrupts = output::interrupts;

namespace {

// Rows go in in rowid order and the journal is off, so pages that spill
// are written once and never read back: a small cache (in KiB) costs no
// speed and keeps peak memory the same for any number of records.
constexpr const char kCachePragma[] = "PRAGMA cache_size = -2048";

size_t rowsPerInsert(size_t columns) {
  if (columns == 0) return 1;
  const size_t rows = kSqliteMaxParameters / columns;
  return rows < 1 ? 1 : rows > kSqliteMaxRowsPerInsert ? kSqliteMaxRowsPerInsert : rows;
}

// Writes rows apart from the writer, on a reading thread: their compact
// form, which the writer's appendFormatted() takes.
class SqliteRowFormatter final : public Writer {
 public:
  SqliteRowFormatter(const std::vector<OutputColumn>& columns, const CodePage& codePage,
                     OutputBuffer& out)
      : encoder_(columns, codePage, counts_), out_(out) {}
  void begin(const Table&) override {}
  void row(const zuved::Row& row) override {
    encoded_.clear();
    encoder_.encode(row, encoded_);
    out_.append(std::string_view(encoded_.data(), encoded_.size()));
  }
  void finish() override {}
  ValueCounts* valueCounts() noexcept override { return &counts_; }

 private:
  ValueCounts counts_;
  SqliteRowEncoder encoder_;
  OutputBuffer& out_;
  ByteStore encoded_;
};

// SQLite keeps no count of its memory in use: the count takes a lock at
// every allocation, and nothing here reads it. Only a process that has
// not yet used SQLite can choose; later it stays as it is.
void stopMemoryCounts() {
  static const bool once = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)once;
}

class SqliteWriter final : public Writer {
 public:
  SqliteWriter(const WriterOptions& options, const WriterTarget& target)
      : options_(options), finalPath_(target.path.string()) {
    inPlace_ = options.append && output::pathExists(finalPath_);
    if (inPlace_) {
      // A signal now waits for the rollback below instead of ending the
      // command with a journal beside the file.
      interrupts::beginRollbackWork();
      rollbackPending_ = true;
    }
    std::string path = finalPath_;
    if (!inPlace_) {
      temporary_.emplace(finalPath_);
      // Refused before any row is read when it is plain already; the
      // rename checks once more (sqlite_target.h).
      refuseUnsafeSqliteTarget(temporary_->finalPath());
      path = temporary_->temporaryPath();
    }
    stopMemoryCounts();
    try {
      // One connection per export, used by one thread: no locking needed.
      const int flags =
          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (inPlace_ ? 0 : SQLITE_OPEN_CREATE);
      if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string message = "cannot open " + finalPath_ + ": " + sqlite3_errmsg(db_);
        throw std::runtime_error(message);
      }
      sqlite3_busy_timeout(db_, 5000);  // another reader of the target may hold it briefly
      if (inPlace_) {
        sqlite3_progress_handler(
            db_, 1000, [](void*) { return interrupts::interrupted() ? 1 : 0; }, nullptr);
        run(kCachePragma);
        run("BEGIN IMMEDIATE");
      } else {
        // Large pages: fewer of them to fill, link and write for the same
        // rows. Only a new file can choose; an existing one keeps its own.
        run("PRAGMA page_size = 16384");
        run("PRAGMA journal_mode = OFF");
        run("PRAGMA synchronous = OFF");
        run("PRAGMA locking_mode = EXCLUSIVE");
        run(kCachePragma);
        // No transaction of its own: each table's rows go in by one
        // statement per batch, after its parts are built.
      }
    } catch (...) {
      sqlite3_close(db_);  // no destructor runs for a constructor that throws
      db_ = nullptr;
      settleInPlace();
      throw;
    }
    inTransaction_ = inPlace_;
  }

  ~SqliteWriter() override {
    // Not finished: the export stopped. The batch being inserted runs to
    // its end; then whatever went in is rolled back.
    inserter_.reset();
    if (db_ != nullptr) {
      if (inTransaction_ && inPlace_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db_);
    }
    settleInPlace();
    // temporary_ removes the unfinished file.
  }

  void begin(const Table& table) override {
    // Several tables into the one file: the table before has ended (its
    // Table is gone), but its last rows may not yet be in.
    if (columns_ != nullptr) endTable();
    columns_ = &table.columns;
    columnCount_ = table.columns.size();
    counts_.clear();
    const SqlNames names = sqlNames(table, SqlDialect::Sqlite);
    renamed_ = names.renamed;
    if (inPlace_) refuseOtherColumns(table, names);
    run(createTableStatement(table, names, SqlDialect::Sqlite, inPlace_).c_str());
    insertInto_.clear();
    appendTableWithColumns(names, insertInto_);
    tableName_ = names.table;
    batchRows_ = rowsPerInsert(table.columns.size());
    handOverRows_ = batchRows_ * kSqliteStatementsPerHandOver;
    if (inPlace_) {
      inserter_.emplace(db_, columnCount_, batchRows_,
                        "cannot add rows to table \"" + tableName_ + "\" of",
                        [this](const std::string& what) { return failure(what); });
    } else {
      const std::string definition = columnDefinitions(table, names, SqlDialect::Sqlite);
      for (size_t k = 0; k < kSqliteParts; ++k)
        parts_.push_back(
            std::make_unique<SqlitePart>(finalPath_, definition, columnCount_, batchRows_));
    }
    encoder_.emplace(table.columns, *options_.text.codePage, counts_);
  }

  std::vector<std::string> warnings() const override {
    std::vector<std::string> lines = renamed_;
    for (size_t i = 0; i < columns_->size(); ++i)
      if (std::string line = sqlValueWarning(counts_, i, (*columns_)[i].name, SqlDialect::Sqlite);
          !line.empty())
        lines.push_back(std::move(line));
    return lines;
  }

  void row(const zuved::Row& row) override {
    encoder_->encode(row, filling_.bytes);
    if (++filling_.rows == handOverRows_) handOver();
  }

  // Rows read and put in their compact form on other threads.
  std::unique_ptr<Writer> rowFormatter(OutputBuffer& out) const override {
    return std::make_unique<SqliteRowFormatter>(*columns_, *options_.text.codePage, out);
  }
  void appendFormatted(std::string_view bytes, size_t rows) override {
    while (rows > 0) {
      const size_t take = std::min(rows, handOverRows_ - filling_.rows);
      const size_t length = encodedRowsLength(bytes, take);
      filling_.bytes.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
      rows -= take;
      filling_.rows += take;
      if (filling_.rows == handOverRows_) handOver();
    }
  }
  ValueCounts* valueCounts() noexcept override { return &counts_; }

  void finish() override {
    endTable();
    if (inTransaction_) {
      // A signal noted while the rows went in: they are rolled back, not
      // committed and then told as rolled back.
      if (interrupts::interrupted()) fail("interrupted before committing to");
      run("COMMIT");
      inTransaction_ = false;
      // The rows are in. A signal that comes from here on waits for the
      // end of the rollback work, which tells it as too late to change
      // anything once this was the run's last output.
      interrupts::outputComplete();
    }
    const int rc = sqlite3_close(db_);
    db_ = nullptr;
    if (rc != SQLITE_OK) throw WriteError("cannot close " + finalPath_);
    if (temporary_) {
      // The file replaced is settled and held, with nothing left beside
      // it, until the new file has its name.
      const ReplacedSqliteFile replaced(temporary_->finalPath());
      temporary_->commit();
    }
    if (rollbackPending_) {
      rollbackPending_ = false;
      interrupts::endRollbackWork();
    }
  }

 private:
  void run(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("cannot write");
  }

  // The rows of the table in hand all in, and its statements done with.
  void endTable() {
    if (!parts_.empty()) return endParts();
    if (!inserter_) return;
    if (filling_.rows > 0) handOver();
    inserter_->wait();
    inserter_.reset();
  }

  using Batch = EncodedBatch;

  // A new file's table: the last batch to its part, every part closed,
  // then their batches into the table in order, in one transaction.
  void endParts() {
    if (filling_.rows > 0) handOver();
    for (auto& part : parts_) part->close();
    for (size_t k = 0; k < parts_.size(); ++k) {
      std::string attach = "ATTACH DATABASE ";
      appendStringLiteral(parts_[k]->path(), attach);
      run((attach + " AS part" + std::to_string(k)).c_str());
      // Read once, front to back: a page cache of its own would only
      // hold memory.
      run(("PRAGMA part" + std::to_string(k) + ".cache_size = -64").c_str());
    }
    run("BEGIN");
    std::string into = "INSERT INTO main.";
    appendQuotedIdentifier(tableName_, into);
    for (size_t n = 0; n < batchNumber_; ++n) {
      const std::string sql = into + " SELECT * FROM part" + std::to_string(n % parts_.size()) +
                              ".\"" + SqlitePart::tableName(n) + "\"";
      run(sql.c_str());
    }
    run("COMMIT");
    for (size_t k = 0; k < parts_.size(); ++k)
      run(("DETACH DATABASE part" + std::to_string(k)).c_str());
    parts_.clear();  // their files go
    batchNumber_ = 0;
  }

  // The full batch in hand goes to the inserting thread once that is done
  // with the one before; the emptied batch takes the next rows. A failure
  // of an earlier batch is thrown here instead.
  void handOver() {
    if (!parts_.empty()) {
      parts_[batchNumber_ % parts_.size()]->take(filling_, batchNumber_);
      ++batchNumber_;
      return;
    }
    inserter_->take(filling_, insertInto_);
  }

  WriteError failure(const std::string& what) const {
    std::string message = what + " " + finalPath_;
    if (db_ != nullptr) message += std::string(": ") + sqlite3_errmsg(db_);
    if (interrupts::interrupted()) message += " (interrupted)";
    return WriteError(message);
  }
  [[noreturn]] void fail(const std::string& what) { throw failure(what); }

  // An existing table of the same name takes the rows only when its
  // columns are these, by name and type, in this order.
  void refuseOtherColumns(const Table& table, const SqlNames& names) {
    std::string sql = "PRAGMA table_info(";
    appendQuotedIdentifier(names.table, sql);
    sql += ")";
    sqlite3_stmt* info = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &info, nullptr) != SQLITE_OK) fail("cannot read");
    std::vector<std::string> existing;
    while (sqlite3_step(info) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
      const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info, 2));
      existing.push_back(std::string(name ? name : "") + " " + (type ? type : ""));
    }
    sqlite3_finalize(info);
    if (existing.empty()) return;  // no such table: it is made
    std::vector<std::string> wanted;
    for (size_t i = 0; i < names.columns.size(); ++i)
      wanted.push_back(names.columns[i] + " " +
                       std::string(sqlTypeName(*table.columns[i].source, SqlDialect::Sqlite)));
    if (existing != wanted)
      throw RefusedOutput("table \"" + names.table + "\" of " + finalPath_ +
                          " has other columns than this export; --append adds rows only to a table "
                          "of the same columns (or name another output, or use --replace)");
  }

  // After an in-place change that did not complete: the file is opened and
  // read once more, which rolls back any journal left behind, so that the
  // file is as it was and no journal remains.
  void settleInPlace() noexcept {
    if (!rollbackPending_) return;
    rollbackPending_ = false;
    sqlite3* check = nullptr;
    if (sqlite3_open_v2(finalPath_.c_str(), &check, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(check, 5000);
      sqlite3_exec(check, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close(check);
    interrupts::endRollbackWork();
  }

  WriterOptions options_;
  std::string finalPath_;
  bool inPlace_ = false;
  bool rollbackPending_ = false;  // an in-place change is not yet settled
  std::optional<AtomicFile> temporary_;
  sqlite3* db_ = nullptr;
  bool inTransaction_ = false;
  const std::vector<OutputColumn>* columns_ = nullptr;  // valid until the table ends
  size_t columnCount_ = 0;
  std::string insertInto_;  // the table an INSERT names, with its columns
  std::string tableName_;
  size_t batchRows_ = 1;     // rows of one INSERT
  size_t handOverRows_ = 1;  // rows of one Batch
  Batch filling_;            // takes the rows as they come
  // A new file's parts, and the batches handed to them for the table.
  std::vector<std::unique_ptr<SqlitePart>> parts_;
  size_t batchNumber_ = 0;
  // With --append, the table's rows go in on the thread of the file's
  // connection.
  std::optional<BatchInserter> inserter_;
  ValueCounts counts_;                       // values that went in as NULL, for the warnings
  std::vector<std::string> renamed_;         // of the table's names, for the warnings
  std::optional<SqliteRowEncoder> encoder_;  // the table's
};

}  // namespace

std::unique_ptr<Writer> makeSqliteWriter(const WriterOptions& options, const WriterTarget& target) {
  return std::make_unique<SqliteWriter>(options, target);
}

}  // namespace zuved::writers
