// zuved link: an SQLite file that holds one zuved virtual table per
// database and no rows. Each table's arguments (its definition file as a
// path from the file's own folder, and how it reads the database) are all
// the file keeps, in its schema; any SQLite program with the extension
// loaded reads the databases through it, where they are. The file is made
// under a temporary name beside its final one, each table created through
// the module (which opens its database, so that a database that cannot be
// read refuses the link), and renamed into place once complete.
#include "link_command.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "atomic_file.h"
#include "command_setup.h"
#include "exit_codes.h"
#include "export/export_options.h"
#include "linked_tables.h"
#include "module_arguments.h"
#include "output_safety.h"
#include "sql_quoting.h"
#include "sqlite_target.h"
#include "zuved_sqlite.h"

namespace zuved::cli {

using output::AtomicFile;
using output::RefusedOutput;
using output::WriteError;
using writers::ReplacedSqliteFile;
using writers::UnsafeSqliteTarget;

namespace {

namespace fs = std::filesystem;

// A failure with the exit code it ends the command with.
struct Failure {
  int code;
  std::string message;
};

// A connection to the file being made, with the zuved module registered.
class LinkFile {
 public:
  explicit LinkFile(const std::string& path) {
    using Init = void (*)();
    const Init init = reinterpret_cast<Init>(sqlite3_zuved_init);
    sqlite3_auto_extension(init);
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_cancel_auto_extension(init);
    if (rc != SQLITE_OK) throw Failure{kExitCannotOpen, "cannot open SQLite: " + error()};
    // Nobody sees the file before its rename, and a failure throws it
    // away: no journal beside it, which an interrupt would leave behind.
    run("PRAGMA journal_mode = OFF", kExitWriteFailed);
  }
  ~LinkFile() { sqlite3_close(db_); }
  LinkFile(const LinkFile&) = delete;
  LinkFile& operator=(const LinkFile&) = delete;

  std::string error() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory"; }
  void run(const std::string& sql, int failureCode) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      throw Failure{failureCode, error()};
  }
  // Closes the connection, so that everything is in the file.
  void close() {
    const int rc = sqlite3_close(db_);
    db_ = nullptr;
    if (rc != SQLITE_OK) throw WriteError("cannot close the new file");
  }

 private:
  sqlite3* db_ = nullptr;
};

// CREATE VIRTUAL TABLE of one database, with every argument that decides
// what its table reads written out, so that the file means the same to any
// version of the extension. No filter: each reader's extension finds its own.
std::string createTable(const LinkedTable& t, const LinkOptions& options,
                        const CommonOptions& common) {
  using zuved::sqlite::quoteArgument;
  std::string sql = "CREATE VIRTUAL TABLE main.";
  table::appendQuotedIdentifier(t.name, sql);
  sql += " USING zuved(path=" + quoteArgument(t.path) +
         ", encoding=" + quoteArgument(common.encoding) +
         ", dates=" + (options.isoDates ? "iso" : "delivered") +
         ", date_order=" + quoteArgument(options.dateOrder) +
         ", century_pivot=" + std::to_string(options.centuryPivot) +
         ", lenient=" + (common.lenient ? "1" : "0") +
         ", empty_as_null=" + (options.emptyAsNull ? "1" : "0") + ")";
  return sql;
}

// Where the file may go; throws Failure for an output refused before
// anything is written.
void checkOutput(const LinkOptions& options) {
  const std::string& out = options.output;
  if (out == "-")
    throw Failure{kExitUsage,
                  "zuved link writes an SQLite file: --output must name a file, not standard "
                  "output"};
  try {
    inputsOf(options.databases).refuseAsOutput(out);
  } catch (const RefusedOutput& err) {
    throw Failure{kExitUsage, err.what()};
  }
  std::error_code ec;
  if (fs::is_directory(out, ec))
    throw Failure{kExitUsage, out + " is a directory; --output names the SQLite file to write"};
  if (output::pathExists(out)) {
    if (!options.replace)
      throw Failure{kExitUsage, out + " exists; --replace replaces the whole file"};
    if (!fs::is_regular_file(out, ec))
      throw Failure{kExitUsage, out + " is no regular file; an SQLite file cannot replace it"};
  }
}

// With --lenient, the warning of each database that was read leniently, as
// every subcommand gives it.
void warnOfLenientOpens(const LinkOptions& options, const CommonOptions& common,
                        const std::shared_ptr<const zuved::FilterLibrary>& filter) {
  if (!common.lenient) return;
  const CodePage names = CodePage::load(common.encoding);
  for (const std::string& database : options.databases)
    warnIfLenient(zuved::Document::open(filter, database, openOptionsFor(common, names)), database);
}

int link(const CommonOptions& common, const LinkOptions& options) {
  checkOutput(options);
  if (!loadCodePage(common)) return kExitUsage;
  const std::shared_ptr<const zuved::FilterLibrary> filter = loadFilter(common);
  if (!filter) return kExitCannotOpen;
  // The module opens each table's database with the filter it finds,
  // $ZUVED_FILTER first: the one this command reports and was told to use.
  ::setenv("ZUVED_FILTER", filter->path().c_str(), 1);

  std::optional<AtomicFile> file;
  std::vector<LinkedTable> tables;
  try {
    // The paths go from the folder of the file that appears: through a
    // link, the folder of the file it names.
    const std::string finalPath = output::followLinks(options.output);
    tables =
        planTables(options.databases, fs::path(finalPath).parent_path().string(), options.output);
    writers::refuseUnsafeSqliteTarget(finalPath);
    file.emplace(finalPath);
  } catch (const std::system_error& err) {
    throw Failure{kExitCannotOpen, err.what()};
  }
  {
    LinkFile db(file->temporaryPath());
    db.run("BEGIN", kExitWriteFailed);
    for (const LinkedTable& t : tables) {
      try {
        db.run(createTable(t, options, common), kExitCannotOpen);
      } catch (Failure& failure) {
        failure.message += "; " + options.output + " was not written";
        throw;
      }
    }
    db.run("COMMIT", kExitWriteFailed);
    db.close();
  }
  warnOfLenientOpens(options, common, filter);
  {
    // The file replaced is settled and held, with nothing left beside it,
    // until the new file has its name.
    const ReplacedSqliteFile replaced(file->finalPath());
    file->commit();
  }
  if (!common.quiet) {
    std::string names;
    for (const LinkedTable& t : tables) names += (names.empty() ? "" : ", ") + t.name;
    printError(options.output + ": " + std::to_string(tables.size()) +
               (tables.size() == 1 ? " table, " : " tables, ") + names +
               ", each reading its database in place");
  }
  return kExitOk;
}

}  // namespace

int runLink(const CommonOptions& common, const LinkOptions& options) {
  try {
    return link(common, options);
  } catch (const Failure& failure) {
    printError(failure.message);
    return failure.code;
  } catch (const LinkRefused& err) {
    printError(err.what());
    return kExitUsage;
  } catch (const UnsafeSqliteTarget& err) {
    printError(err.what());
    return kExitCannotOpen;
  } catch (const WriteError& err) {
    printError(err.what());
    return kExitWriteFailed;
  } catch (const std::exception& err) {
    printError(err.what());
    return kExitCannotOpen;
  }
}

}  // namespace zuved::cli
