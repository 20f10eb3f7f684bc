// zuved export: the options checked, the outputs planned, then one database
// after another (or several at once with --jobs), each into its own output
// or all into one file.
#include "export_command.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "byte_stream_target.h"
#include "command_setup.h"
#include "database_export.h"
#include "exit_codes.h"
#include "format_help.h"
#include "format_registry.h"
#include "output_safety.h"
#include "progress.h"
#include "server_target.h"
#include "sql_table.h"
#include "table_columns.h"
#include "zuved/ascii_case.h"
#include "zuved/code_page.h"
#include "zuved/host.h"

namespace zuved::cli {

using output::ByteStreamTarget;
using output::InputFiles;
using output::RefusedOutput;
using output::WriteError;
using table::parseSqlDialect;
using table::splitColumnList;
using table::SqlDialect;
using table::sqlTableKey;
using writers::findFormat;
using writers::FormatInfo;
using writers::FormatOption;
using writers::kFormatOptions;
using writers::optionName;
using writers::uncommittedFate;
using writers::Writer;
using writers::WriterTarget;
namespace interrupts = output::interrupts;

namespace {

namespace fs = std::filesystem;

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

}  // namespace

namespace {

// Whether the databases all go into the one file --output names (or, for
// a byte stream, onto standard output).
bool intoOneFile(const ExportOptions& options, const FormatInfo& format) {
  if (!options.db.empty()) return true;  // every table into the one server
  return format.severalTables && options.databases.size() > 1 &&
         (!options.output.empty() || format.byteStream) && !isDirectory(options.output);
}

}  // namespace

// The name each database's table is given: --table, else the definition
// file's stem.
std::string tableNameOf(const ExportOptions& options, const std::string& database) {
  return options.table.empty() ? fs::path(database).stem().string() : options.table;
}

namespace {

// Tables that would land in one file under names its SQL takes for one
// name are refused before anything is written.
void refuseTableTwice(const ExportOptions& options, const FormatInfo& format) {
  if (!format.options.has(FormatOption::TableName)) return;  // no SQL tables
  const SqlDialect dialect = parseSqlDialect(options.sqlDialect).value_or(SqlDialect::Sqlite);
  std::map<std::string, std::string> seen;  // key, database
  for (const std::string& db : options.databases) {
    const std::string name = tableNameOf(options, db);
    std::string key;
    try {
      key = sqlTableKey(name, dialect, nameStyleOf(options));
    } catch (const std::invalid_argument&) {
      continue;  // the export says why the name cannot be had
    }
    const auto [at, fresh] = seen.emplace(key, db);
    if (!fresh)
      throw UsageError(at->second + " and " + db + " would both be table \"" + name + "\" of " +
                       (options.output.empty() ? std::string("the output") : options.output) +
                       "; export them into separate files or rename one");
  }
}

std::vector<ExportJob> planJobs(const ExportOptions& options, const FormatInfo& format,
                                const InputFiles& inputs) {
  std::vector<ExportJob> jobs;
  const bool intoDirectory = isDirectory(options.output);
  const bool oneFile = intoOneFile(options, format);
  if (options.databases.size() > 1 && !intoDirectory && !oneFile)
    throw UsageError("several databases need --output naming an existing directory");
  if (options.databases.size() > 1 && !options.table.empty())
    throw UsageError(
        "--table names the table of one database; with several, each table is "
        "named after its database");
  if (oneFile) refuseTableTwice(options, format);
  std::set<std::string> targets;
  for (const std::string& db : options.databases) {
    ExportJob job{db, {}};
    if (intoDirectory) {
      job.outputPath = (fs::path(options.output) / fs::path(db).stem()).string() + "." +
                       std::string(format.extension);
    } else {
      job.outputPath = options.output;
    }
    if (!oneFile && !job.outputPath.empty() && !targets.insert(job.outputPath).second)
      throw UsageError("two databases would be written to " + job.outputPath);
    if (std::optional<std::string> refusal = refusedOutput(options, format, job.outputPath, inputs))
      throw UsageError(*refusal);
    jobs.push_back(std::move(job));
  }
  return jobs;
}

// Every database into the one file of --output, one after another; the
// file appears only if all of them went in (whole, or as far as they could
// be read with --partial).
std::vector<int> exportIntoOneFile(const ExportRun& run, const std::vector<ExportJob>& jobs) {
  std::vector<int> codes(jobs.size(), kExitOk);
  const std::string& path = run.options.output;
  auto dropped = [&] {
    if (!run.options.db.empty()) run.progress.message("zuved: " + uncommittedFate(run.options.db));
    if (!path.empty()) run.progress.message("zuved: " + path + " was not written");
  };
  ByteStreamTarget out;  // destroyed after the writer, which may still flush into it
  std::unique_ptr<Writer> writer;
  try {
    if (run.format.byteStream) out = ByteStreamTarget::open(path);
    writer = run.format.make(writerOptionsFor(run),
                             WriterTarget{out.stream.get(), path, run.options.db});
  } catch (const std::exception& err) {
    run.progress.message(std::string("zuved: ") + err.what());
    codes.assign(jobs.size(), kExitCannotOpen);
    return codes;
  }
  for (size_t i = 0; i < jobs.size(); ++i) {
    codes[i] = exportDatabase(run, jobs[i], i, writer.get());
    if (codes[i] == kExitDamaged && run.options.partial) continue;
    if (codes[i] != kExitOk) {
      // The databases after it are not read: the file will not be written.
      if (codes[i] != kExitDamaged) dropped();
      return codes;
    }
  }
  try {
    writer->finish();
    if (out.stream) out.stream->flush();
    if (out.file) out.file->commit();
  } catch (const WriteError& err) {
    run.progress.message(std::string("zuved: ") + err.what());
    dropped();
    codes.back() = std::max(codes.back(), static_cast<int>(kExitWriteFailed));
  } catch (const std::exception& err) {
    run.progress.message(std::string("zuved: ") + err.what());
    dropped();
    codes.back() = std::max(codes.back(), static_cast<int>(kExitCannotOpen));
  }
  return codes;
}

bool given(const ExportOptions& options, std::string_view name) {
  return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

// At most this many databases at once: each holds a few descriptors (its
// two files, the output, a journal, and for a new SQLite file its parts,
// each open twice while it is built and once more when it is read), and
// running out of them would fail databases that could be exported one
// after another.
size_t concurrencyAllowedByDescriptors(size_t wanted) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  constexpr rlim_t kReserved = 16;  // stdio, the filter, SQLite's own
  constexpr rlim_t kPerJob = 16;
  const rlim_t room = limit.rlim_cur > kReserved ? (limit.rlim_cur - kReserved) / kPerJob : 0;
  return std::max<size_t>(1, std::min<size_t>(wanted, static_cast<size_t>(room)));
}

}  // namespace

int runExport(const CommonOptions& common, const ExportOptions& givenOptions) {
  ExportOptions options = givenOptions;
  std::string unknown;
  const FormatInfo* format = exportFormat(options, unknown);
  if (format == nullptr) {
    printError(unknown);
    return kExitUsage;
  }
  if (std::optional<std::string> refusal = refusedOptions(options, *format)) {
    printError(*refusal);
    return kExitUsage;
  }
  if (!options.limitText.empty()) {
    // Digits only: "-1" or a number past the record counter is no limit
    // the user can have meant.
    const std::string& t = options.limitText;
    uint64_t n = 0;
    bool ok = t.size() <= 10 && t.find_first_not_of("0123456789") == std::string::npos;
    if (ok) n = std::stoull(t);
    if (!ok || n > 0xFFFFFFFFu) {
      printError("--limit takes a number of records from 0 to 4294967295, not \"" + t + "\"");
      return kExitUsage;
    }
    options.limit = n;
  }
  try {
    // --columns first, then each --column, in the order given.
    if (given(options, "--columns")) options.selection = splitColumnList(options.columns);
    options.selection.insert(options.selection.end(), options.column.begin(), options.column.end());
  } catch (const std::invalid_argument& err) {
    printError(err.what());
    return kExitUsage;
  }
  if (options.output == "-") options.output.clear();  // standard output
  const std::optional<CodePage> codePage = loadCodePage(common);
  if (!codePage) return kExitUsage;
  if (std::optional<std::string> refusal = refusedBom(options, *codePage)) {
    printError(*refusal);
    return kExitUsage;
  }
  std::vector<ExportJob> jobs;
  try {
    jobs = planJobs(options, *format, inputsOf(options.databases));
  } catch (const UsageError& err) {
    printError(err.what());
    return kExitUsage;
  }
  const std::shared_ptr<const zuved::FilterLibrary> filter = loadFilter(common);
  if (!filter) return kExitCannotOpen;

  // Outputs that are all files are complete once each is in place, and a
  // signal after that has nothing left to undo. Standard output is never
  // complete before the command ends.
  const bool oneFile = intoOneFile(options, *format);
  if (std::none_of(jobs.begin(), jobs.end(),
                   [](const ExportJob& j) { return j.outputPath.empty(); }))
    interrupts::expectOutputs(oneFile ? 1 : jobs.size());
  // A server's transactions: the run's one, or (MySQL) a table's each.
  if (!options.db.empty())
    interrupts::expectOutputs(options.sqlDialect == "mysql" ? jobs.size() : 1);

  Progress progress(jobs.size(), !common.quiet && ::isatty(STDERR_FILENO) == 1);
  ExportRun run{common, options, *format, *codePage, filter, progress};
  std::vector<int> codes(jobs.size(), kExitOk);
  const size_t threads =
      concurrencyAllowedByDescriptors(std::min<size_t>(std::max(1u, options.jobs), jobs.size()));
  if (oneFile) {
    codes = exportIntoOneFile(run, jobs);
  } else if (threads <= 1) {
    for (size_t i = 0; i < jobs.size(); ++i) codes[i] = exportDatabase(run, jobs[i], i);
  } else {
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t)
      workers.emplace_back([&] {
        for (size_t i = next++; i < jobs.size(); i = next++)
          codes[i] = exportDatabase(run, jobs[i], i);
      });
    for (auto& w : workers) w.join();
  }
  progress.stop();
  int worst = kExitOk;
  for (int code : codes) worst = std::max(worst, code);
  return worst;
}

}  // namespace zuved::cli
