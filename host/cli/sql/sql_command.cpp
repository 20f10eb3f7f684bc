// zuved sql: one query over the databases named, each a zuved virtual table
// under its base name, its result written by the export's writers into the
// export's atomic outputs, with the export's exit codes.
#include "sql_command.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include "atomic_file.h"
#include "byte_stream_target.h"
#include "command_setup.h"
#include "exit_codes.h"
#include "export/export_options.h"
#include "format_help.h"
#include "format_registry.h"
#include "module_arguments.h"
#include "output_safety.h"
#include "query_table.h"
#include "result_spool.h"
#include "server_target.h"
#include "sql_quoting.h"
#include "sql_table.h"
#include "zuved/ascii_case.h"
#include "zuved_sqlite.h"

namespace zuved::cli {

using output::ByteStreamTarget;
using output::RefusedOutput;
using output::WriteError;
using table::appendQuotedIdentifier;
using writers::FormatInfo;
using writers::Writer;
using writers::WriterOptions;
using writers::WriterTarget;
namespace interrupts = output::interrupts;

namespace {

namespace fs = std::filesystem;

// A failure with the exit code it ends the command with.
struct Failure {
  int code;
  std::string message;
};

// One in-memory connection with the zuved module registered in it.
class Connection {
 public:
  Connection() {
    using Init = void (*)();
    const Init init = reinterpret_cast<Init>(sqlite3_zuved_init);
    sqlite3_auto_extension(init);
    // One thread uses the connection: SQLite need not lock it at each call.
    const int rc =
        sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_cancel_auto_extension(init);
    if (rc != SQLITE_OK) throw Failure{kExitCannotOpen, "cannot open SQLite: " + error()};
    // The query's result is kept in a temporary table before it is written
    // (ResultSpool): in a file, past SQLite's page cache, whatever the
    // library's default. Set first, since setting it drops temporary tables.
    run("PRAGMA temp_store = FILE", kExitCannotOpen);
    // A signal stops the query at its next steps; the output is dropped.
    sqlite3_progress_handler(
        db_, 1000, [](void*) { return interrupts::interrupted() ? 1 : 0; }, nullptr);
  }
  ~Connection() {
    sqlite3_finalize(statement_);
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::string error() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory"; }
  void run(const std::string& sql, int failureCode) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      throw Failure{failureCode, error()};
  }
  sqlite3* handle() const noexcept { return db_; }
  sqlite3_stmt* prepare(const std::string& sql) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement_, &tail) != SQLITE_OK)
      throw Failure{kExitUsage, "the query: " + error()};
    if (statement_ == nullptr) throw Failure{kExitUsage, "the query is empty"};
    if (!onlyComments(tail)) throw Failure{kExitUsage, "the query must be one statement"};
    if (!sqlite3_stmt_readonly(statement_))
      throw Failure{kExitUsage, "the query must only read: zuved tables are read only"};
    return statement_;
  }

 private:
  // Whether what follows the statement is no statement at all: blanks,
  // semicolons and comments, by SQLite's own reading of it.
  bool onlyComments(const char* tail) const {
    while (tail != nullptr && *tail != '\0') {
      sqlite3_stmt* next = nullptr;
      const char* after = nullptr;
      const int rc = sqlite3_prepare_v2(db_, tail, -1, &next, &after);
      sqlite3_finalize(next);
      if (rc != SQLITE_OK || next != nullptr) return false;
      if (after == tail) break;
      tail = after;
    }
    return true;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

// The exit code of a query that failed while it ran.
int stepFailureCode(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT: return kExitDamaged;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: return kExitCannotOpen;
    case SQLITE_INTERRUPT:
    case SQLITE_FULL: return kExitWriteFailed;
    default: return kExitUsage;
  }
}

std::string createTable(const std::string& database, const std::string& name,
                        const SqlOptions& options, const CommonOptions& common,
                        const zuved::FilterLibrary& filter) {
  using zuved::sqlite::quoteArgument;
  std::string sql = "CREATE VIRTUAL TABLE temp.";
  appendQuotedIdentifier(name, sql);
  sql += " USING zuved(path=" + quoteArgument(database) +
         ", encoding=" + quoteArgument(common.encoding) +
         ", dates=" + (options.isoDates ? "iso" : "delivered") +
         ", date_order=" + quoteArgument(options.result.dateOrder) +
         ", century_pivot=" + std::to_string(options.result.centuryPivot) +
         ", lenient=" + (common.lenient ? "1" : "0") +
         ", empty_as_null=" + (options.result.emptyAsNull ? "1" : "0") +
         ", filter=" + quoteArgument(filter.path()) + ")";
  return sql;
}

// Each database as a table under its base name (names differing in case
// only are one to SQLite).
void createTables(Connection& db, const SqlOptions& options, const CommonOptions& common,
                  const zuved::FilterLibrary& filter) {
  std::set<std::string> taken;
  for (const std::string& database : options.result.databases) {
    const std::string name = fs::path(database).stem().string();
    if (!taken.insert(zuved::asciiLower(name)).second)
      throw Failure{kExitUsage, "two databases would be the table \"" + name + "\""};
    db.run(createTable(database, name, options, common, filter), kExitCannotOpen);
  }
}

// With --lenient, the warning of each database that was read leniently, as
// every subcommand gives it: each opened once more for it, since its table
// holds the document.
void warnOfLenientOpens(const SqlOptions& options, const CommonOptions& common,
                        const std::shared_ptr<const zuved::FilterLibrary>& filter) {
  if (!common.lenient) return;
  const CodePage names = CodePage::load(common.encoding);
  for (const std::string& database : options.result.databases)
    warnIfLenient(zuved::Document::open(filter, database, openOptionsFor(common, names)), database);
}

// How the result is written: the export's options, "-" read as standard
// output, and the date options in force for every format, since they are
// the tables'.
ExportOptions resultOptions(const SqlOptions& options) {
  ExportOptions e = options.result;
  if (e.output == "-") e.output.clear();
  e.isoDates = true;
  return e;
}

// Where the result may go, by the export's own checks; throws Failure for
// an output refused before anything is read.
void checkOutput(const ExportOptions& e, const FormatInfo& format) {
  std::optional<std::string> refusal = refusedOptions(e, format);
  if (!refusal) refusal = refusedOutput(e, format, e.output, inputsOf(e.databases));
  if (refusal) throw Failure{kExitUsage, *refusal};
}

// SQLite's text is UTF-8 already, and a real goes out as the value it is.
WriterOptions writerOptionsOf(const ExportOptions& e, const CodePage& utf8) {
  WriterOptions w = writerOptionsFrom(e, utf8);
  w.text.exact = true;
  return w;
}

// The query run to its end, its rows kept; throws Failure when it fails,
// before any output is opened.
void spoolResult(ResultSpool& spool, sqlite3* db, const ExportOptions& e) {
  const int rc = spool.fill();
  if (rc == SQLITE_DONE) return;
  std::string message = sqlite3_errmsg(db);
  if (!e.output.empty())
    message += "; " + e.output + (e.append ? " was not changed" : " was not written");
  if (interrupts::interrupted()) throw WriteError("interrupted");
  throw Failure{stepFailureCode(rc), message};
}

// Writes every row of the query's result, its columns typed from all of its
// values; returns the rows. Unless the declarations type every column, the
// query runs to its end into a spool first, and nothing is written when it
// fails; otherwise its rows are written as they come, and the output appears
// only when the query ran to its end.
uint64_t writeResult(sqlite3* db, sqlite3_stmt* query, const ExportOptions& e,
                     const FormatInfo& format) {
  std::optional<ResultSpool> spool;
  std::vector<ColumnValues> seen;
  sqlite3_stmt* rows = query;
  if (!typedByDeclarations(query)) {
    spool.emplace(db, query);
    spoolResult(*spool, db, e);
    seen = spool->columns();
    rows = spool->readBack();
  }
  const CodePage utf8 = CodePage::load("raw");
  QueryTable result(query, seen, e.table.empty() ? "result" : e.table);
  table::Table named = result.table();
  named.sqlNameStyle = nameStyleOf(e);
  if (named.sqlNameStyle != table::NameStyle::AsIs) {
    // Names that --names makes one are refused before the output is opened.
    try {
      (void)table::sqlNames(
          named, table::parseSqlDialect(e.sqlDialect).value_or(table::SqlDialect::Sqlite));
    } catch (const table::NameStyleRefused& err) {
      throw Failure{kExitUsage, std::string("the result: ") + err.what()};
    } catch (const std::invalid_argument&) {
    }
  }
  ByteStreamTarget out;
  WriterTarget target;
  target.path = e.output;
  target.server = e.db;
  if (format.byteStream) {
    out = ByteStreamTarget::open(e.output);
    target.stream = out.stream.get();
  }
  std::unique_ptr<Writer> writer = format.make(writerOptionsOf(e, utf8), target);
  writer->begin(named);
  uint32_t count = 0;
  int rc;
  while ((rc = sqlite3_step(rows)) == SQLITE_ROW) writer->row(result.row(rows, count++));
  if (rc != SQLITE_DONE) {
    std::string message = sqlite3_errmsg(db);
    writer.reset();  // rolls back an --append
    if (out.stream && !out.file) out.stream->flush();
    if (!e.db.empty()) {
      message += "; " + writers::uncommittedFate(e.db);
    } else if (out.file || (!format.byteStream && !e.append)) {
      message += "; " + e.output + " was not written";
    }
    if (interrupts::interrupted()) throw WriteError("interrupted");
    throw Failure{stepFailureCode(rc), message};
  }
  writer->finish();
  if (out.stream) out.stream->flush();
  if (out.file) out.file->commit();
  // What the output could not hold as it is (whatever --quiet says).
  for (const std::string& warning : writer->warnings()) printError("the result: " + warning);
  return count;
}

int runQuery(const CommonOptions& common, const SqlOptions& options, const FormatInfo& format) {
  const ExportOptions e = resultOptions(options);
  checkOutput(e, format);
  const std::optional<CodePage> tablesCodePage = loadCodePage(common);
  if (!tablesCodePage) return kExitUsage;
  if (std::optional<std::string> refusal = refusedBom(e, *tablesCodePage))
    throw Failure{kExitUsage, *refusal};
  const std::shared_ptr<const zuved::FilterLibrary> filter = loadFilter(common);
  if (!filter) return kExitCannotOpen;
  Connection db;
  createTables(db, options, common, *filter);
  warnOfLenientOpens(options, common, filter);
  sqlite3_stmt* query = db.prepare(options.query);
  const uint64_t rows = writeResult(db.handle(), query, e, format);
  if (!common.quiet)
    printError("the query gave " + std::to_string(rows) + (rows == 1 ? " row" : " rows"));
  return kExitOk;
}

}  // namespace

int runSql(const CommonOptions& common, const SqlOptions& givenOptions) {
  SqlOptions options = givenOptions;
  std::string unknown;
  const FormatInfo* format = exportFormat(options.result, unknown);
  if (format == nullptr) {
    printError(unknown);
    return kExitUsage;
  }
  try {
    return runQuery(common, options, *format);
  } catch (const Failure& failure) {
    printError(failure.message);
    return failure.code;
  } catch (const RefusedOutput& err) {
    printError(err.what());
    return kExitUsage;
  } catch (const WriteError& err) {
    printError(err.what());
    return kExitWriteFailed;
  } catch (const std::exception& err) {
    printError(err.what());
    return kExitCannotOpen;
  }
}

}  // namespace zuved::cli
