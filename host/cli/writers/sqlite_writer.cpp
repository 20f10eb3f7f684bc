// SQLite database files, written through SQLite's own library: one table
// named after the database, one prepared INSERT whose parameters take the
// values (no value is ever part of an SQL text), all rows in one
// transaction.
//
// A new file is built under a temporary name beside the final one and
// renamed into place once complete. Nobody else can see it meanwhile and it
// is thrown away if anything fails, so SQLite may skip its journal and its
// syncs there; the whole file is synced once before the rename. With
// --append an existing file is changed in place, inside one transaction
// with the file's own journal and sync settings, so that an export that
// stops part-way is rolled back and leaves the file as it was.
#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "sql_table.h"
#include "writers/writer.h"

namespace zuved::cli {
namespace {

// Rows go in in rowid order and the journal is off, so pages that spill
// are written once and never read back: a small cache (in KiB) costs no
// speed and keeps peak memory the same for any number of records.
constexpr const char kCachePragma[] = "PRAGMA cache_size = -2048";

bool fileExists(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

class SqliteWriter final : public Writer {
 public:
  SqliteWriter(const WriterOptions &options, const WriterTarget &target)
      : options_(options), finalPath_(target.path.string()) {
    inPlace_ = options.append && fileExists(finalPath_);
    std::string path = finalPath_;
    if (!inPlace_) {
      temporary_.emplace(finalPath_);
      path = temporary_->temporaryPath();
    }
    try {
      // One connection per export, used by one thread: no locking needed.
      const int flags =
          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (inPlace_ ? 0 : SQLITE_OPEN_CREATE);
      if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) fail("cannot open");
      sqlite3_busy_timeout(db_, 5000);  // another reader of the target may hold it briefly
      if (inPlace_) {
        run(kCachePragma);
        run("BEGIN IMMEDIATE");
      } else {
        run("PRAGMA journal_mode = OFF");
        run("PRAGMA synchronous = OFF");
        run("PRAGMA locking_mode = EXCLUSIVE");
        run(kCachePragma);
        run("BEGIN");
      }
    } catch (...) {
      sqlite3_close(db_);  // no destructor runs for a constructor that throws
      throw;
    }
    inTransaction_ = true;
  }

  ~SqliteWriter() override {
    // Not finished: the export stopped. Roll back whatever went in.
    if (insert_ != nullptr) sqlite3_finalize(insert_);
    if (db_ != nullptr) {
      if (inTransaction_ && inPlace_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db_);
    }
    // temporary_ removes the unfinished file.
  }

  void begin(const Table &table) override {
    columns_ = &table.columns;
    const SqlNames names = sqlNames(table, SqlDialect::Sqlite);
    run(createTableStatement(table, names, SqlDialect::Sqlite, inPlace_).c_str());
    std::string sql = "INSERT INTO ";
    appendQuotedIdentifier(names.table, sql);
    sql += " (";
    for (size_t i = 0; i < names.columns.size(); ++i) {
      if (i > 0) sql += ", ";
      appendQuotedIdentifier(names.columns[i], sql);
    }
    sql += ") VALUES (";
    for (size_t i = 0; i < names.columns.size(); ++i) sql += i > 0 ? ", ?" : "?";
    sql += ")";
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert_, nullptr) != SQLITE_OK)
      fail("cannot add rows to table \"" + names.table + "\" of");
    converted_.assign(table.columns.size(), std::string());
    for (std::string &s : converted_) s.reserve(256);
  }

  void row(const zuved::Row &row) override {
    const auto &columns = *columns_;
    const bool raw = options_.text.codePage->isRaw();
    for (size_t i = 0; i < columns.size(); ++i) {
      const zuved::Value &v = row.values[columns[i].sourceIndex];
      const int param = static_cast<int>(i + 1);
      int rc = SQLITE_OK;
      switch (v.type) {
        case zuved::Value::Type::Null: rc = sqlite3_bind_null(insert_, param); break;
        case zuved::Value::Type::Int32: rc = sqlite3_bind_int(insert_, param, v.i32); break;
        case zuved::Value::Type::Float4:
        case zuved::Value::Type::Float8: rc = sqlite3_bind_double(insert_, param, databaseReal(v)); break;
        case zuved::Value::Type::String: {
          std::string_view text = v.text;
          if (!raw) {
            converted_[i].clear();
            options_.text.codePage->append(v.text, converted_[i]);
            text = converted_[i];
          }
          // The bytes stay put until the statement has run.
          rc = sqlite3_bind_text(insert_, param, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
          break;
        }
      }
      if (rc != SQLITE_OK) fail("cannot bind a value for");
    }
    if (sqlite3_step(insert_) != SQLITE_DONE) fail("cannot insert a row into");
    sqlite3_reset(insert_);
  }

  void finish() override {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    run("COMMIT");
    inTransaction_ = false;
    const int rc = sqlite3_close(db_);
    db_ = nullptr;
    if (rc != SQLITE_OK) throw std::runtime_error("cannot close " + finalPath_);
    if (temporary_) temporary_->commit();
  }

 private:
  void run(const char *sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("cannot write");
  }

  [[noreturn]] void fail(const std::string &what) {
    std::string message = what + " " + finalPath_;
    if (db_ != nullptr) message += std::string(": ") + sqlite3_errmsg(db_);
    throw std::runtime_error(message);
  }

  WriterOptions options_;
  std::string finalPath_;
  bool inPlace_ = false;
  std::optional<AtomicFile> temporary_;
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *insert_ = nullptr;
  bool inTransaction_ = false;
  const std::vector<OutputColumn> *columns_ = nullptr;
  std::vector<std::string> converted_;  // per column, reused
};

}  // namespace

std::unique_ptr<Writer> makeSqliteWriter(const WriterOptions &options, const WriterTarget &target) {
  return std::make_unique<SqliteWriter>(options, target);
}

}  // namespace zuved::cli
