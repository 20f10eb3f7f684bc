// zuved export: one database after another (or several at once with
// --jobs), each into its own output.
#include <fcntl.h>
#include <sys/resource.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "atomic_file.h"
#include "check/refusal_reason.h"
#include "code_page.h"
#include "commands.h"
#include "database_format.h"
#include "exit_codes.h"
#include "iso_date.h"
#include "output_safety.h"
#include "parallel_export.h"
#include "progress.h"
#include "table_columns.h"
#include "writers/writer.h"
#include "zuved/host.h"
#include "zuved/host_files.h"

namespace zuved::cli {
namespace {

namespace fs = std::filesystem;

std::string records(uint64_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

// The status byte of the record at `offset`, or -1.
int statusByteAt(const std::string &path, uint64_t offset) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  unsigned char byte = 0;
  const ssize_t n = ::pread(fd, &byte, 1, static_cast<off_t>(offset));
  ::close(fd);
  return n == 1 ? byte : -1;
}

// The data file's size on disk now, or -1 when it cannot be told (a
// database in memory, or a file that has gone).
int64_t currentSize(const std::string &path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

struct Job {
  std::string database;
  std::string outputPath;  // empty: stdout
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool isDirectory(const std::string &path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// The definition files of the run and every file that may serve as one's
// data file (the name a reader forms, in any case), so that no output
// lands on one of them.
InputFiles inputsOf(const std::vector<std::string> &databases) {
  InputFiles inputs;
  for (const std::string &db : databases) {
    inputs.add(db);
    const fs::path path(db);
    const std::string dataName = zuved::dataFileNameFor(path.filename().string());
    if (dataName.empty()) continue;
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() != dataName.size()) continue;
      bool same = true;
      for (size_t i = 0; i < name.size() && same; ++i)
        same = std::tolower(static_cast<unsigned char>(name[i])) ==
               std::tolower(static_cast<unsigned char>(dataName[i]));
      if (same) inputs.add(it->path().string());
    }
  }
  return inputs;
}

bool exists(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Whether the databases all go into the one file --output names.
bool intoOneFile(const ExportOptions &options, const FormatInfo &format) {
  return format.severalTables && options.databases.size() > 1 && !options.output.empty() &&
         !isDirectory(options.output);
}

std::vector<Job> planJobs(const ExportOptions &options, const FormatInfo &format, const InputFiles &inputs) {
  std::vector<Job> jobs;
  const bool intoDirectory = isDirectory(options.output);
  const bool oneFile = intoOneFile(options, format);
  if (options.databases.size() > 1 && !intoDirectory && !oneFile)
    throw UsageError("several databases need --output naming an existing directory");
  std::set<std::string> targets;
  for (const std::string &db : options.databases) {
    Job job{db, {}};
    if (intoDirectory) {
      job.outputPath = (fs::path(options.output) / fs::path(db).stem()).string() + "." +
                       std::string(format.extension);
    } else {
      job.outputPath = options.output;
    }
    if (!oneFile && !job.outputPath.empty() && !targets.insert(job.outputPath).second)
      throw UsageError("two databases would be written to " + job.outputPath);
    try {
      inputs.refuseAsOutput(job.outputPath);
    } catch (const RefusedOutput &err) {
      throw UsageError(err.what());
    }
    // A database file holds more than this export: it is replaced or added
    // to only when asked.
    if (format.name == "sqlite" && !options.append && !options.replace && exists(job.outputPath))
      throw UsageError(job.outputPath + " exists; --append adds the rows to it, --replace replaces the whole file");
    jobs.push_back(std::move(job));
  }
  if (!format.byteStream) {
    for (const Job &job : jobs)
      if (job.outputPath.empty())
        throw UsageError("--format " + std::string(format.name) + " needs --output");
  }
  return jobs;
}

// Counts records into the writer; stops at --limit; feeds the progress bar.
class ExportSink final : public zuved::RowSink {
 public:
  ExportSink(Writer &writer, std::optional<uint64_t> limit, Progress &progress, size_t job,
             IsoDateRewriter *dates)
      : writer_(writer), limit_(limit), progress_(progress), job_(job), dates_(dates) {}

  bool row(const zuved::Row &row) override {
    // Only while a transaction waits to be rolled back does a signal let
    // the export go on; it stops here and the writer rolls back.
    if (interrupts::interrupted()) throw WriteError("interrupted");
    writer_.row(dates_ != nullptr ? dates_->apply(row) : row);
    ++written_;
    if ((written_ & 1023) == 0) progress_.update(job_, written_, row.position);
    return !limit_ || written_ < *limit_;
  }
  uint64_t written() const { return written_; }
  // Rows written by a reader of its own.
  void counted(uint64_t written, uint32_t position) {
    written_ = written;
    progress_.update(job_, written_, position);
  }

 private:
  Writer &writer_;
  std::optional<uint64_t> limit_;
  Progress &progress_;
  size_t job_;
  IsoDateRewriter *dates_;
  uint64_t written_ = 0;
};

struct Shared {
  const CommonOptions &common;
  const ExportOptions &options;
  const FormatInfo &format;
  const CodePage &codePage;
  std::shared_ptr<const zuved::FilterLibrary> filter;
  Progress &progress;
};

WriterOptions writerOptionsFor(const Shared &shared) {
  const ExportOptions &options = shared.options;
  WriterOptions writerOptions;
  writerOptions.text.codePage = &shared.codePage;
  writerOptions.text.exact = options.exact;
  writerOptions.nullText = options.nullText;
  writerOptions.delimiter = options.delimiter[0];
  writerOptions.header = !options.noHeader;
  writerOptions.sqlDialect = options.sqlDialect;
  writerOptions.append = options.append;
  return writerOptions;
}

int exportOneChecked(const Shared &shared, const Job &job, size_t index, Writer *intoFile);

// Nothing may escape a worker thread: whatever is thrown fails that job.
// `intoFile`: the writer of a file that takes several databases, which its
// caller finishes; null for a file of this database alone.
int exportOne(const Shared &shared, const Job &job, size_t index, Writer *intoFile = nullptr) {
  try {
    return exportOneChecked(shared, job, index, intoFile);
  } catch (const RefusedOutput &err) {
    shared.progress.message("zuved: " + job.database + ": " + err.what());
    return kExitUsage;
  } catch (const WriteError &err) {
    shared.progress.message("zuved: " + job.database + ": " + err.what());
    return kExitWriteFailed;
  } catch (const std::exception &err) {
    shared.progress.message("zuved: " + job.database + ": " + err.what());
    return kExitCannotOpen;
  }
}

int exportOneChecked(const Shared &shared, const Job &job, size_t index, Writer *intoFile) {
  const ExportOptions &options = shared.options;
  auto say = [&](const std::string &line) { shared.progress.message("zuved: " + line); };

  std::optional<zuved::Document> doc;
  try {
    doc.emplace(zuved::Document::open(shared.filter, job.database));
  } catch (const zuved::Error &err) {
    say(check::openFailureText(err, shared.codePage));
    return kExitCannotOpen;
  }
  shared.progress.setTotal(index, doc->dataFileSize());
  {
    // The data file as the reader found it, whatever its case.
    InputFiles data;
    data.add(doc->dataPath());
    data.refuseAsOutput(job.outputPath);
  }

  Table table;
  try {
    table = buildTable(fs::path(job.database).stem().string(), doc->columns(), shared.codePage,
                       options.columns);
  } catch (const std::invalid_argument &err) {
    say(job.database + ": " + err.what());
    return kExitUsage;
  }

  std::optional<IsoDateRewriter> dates;
  if (options.isoDates || shared.format.typedDates)
    dates.emplace(table, IsoDateRule{*parseDateOrder(options.dateOrder), options.centuryPivot});

  std::unique_ptr<AtomicFile> file;
  std::unique_ptr<FdOutput> stream;
  WriterTarget target;
  target.path = job.outputPath;
  try {
    if (shared.format.byteStream && intoFile == nullptr) {
      if (!job.outputPath.empty()) {
        file = std::make_unique<AtomicFile>(job.outputPath);
        stream = std::make_unique<FdOutput>(file->fd());
      } else {
        stream = std::make_unique<FdOutput>(STDOUT_FILENO);
      }
      target.stream = stream.get();
    }
  } catch (const std::system_error &err) {
    say(err.what());
    return kExitCannotOpen;
  }

  zuved::ReadResult result;
  uint64_t written = 0;
  std::optional<int64_t> shrunkTo;
  const std::string dataPath = doc->dataPath().empty() ? job.database : doc->dataPath();
  const uint64_t size = doc->dataFileSize();
  int stopStatus = -1;  // the status byte where reading stopped short, or -1
  bool shortfall = false;
  bool putInPlace = false;
  std::string writerNote;
  std::vector<std::string> writerWarnings;
  std::unique_ptr<Writer> ownWriter;
  try {
    if (intoFile == nullptr) ownWriter = shared.format.make(writerOptionsFor(shared), target);
    Writer *writer = intoFile != nullptr ? intoFile : ownWriter.get();
    writer->begin(table);
    ExportSink sink(*writer, options.limit, shared.progress, index, dates ? &*dates : nullptr);
    // A format that builds a file of its own takes every row on this
    // thread; handing it rows copied on others cost more than it saved.
    const unsigned threads = options.threads == 0 ? defaultThreads() : options.threads;
    if ((!options.limit || *options.limit > 0) && threads > 1 && shared.format.byteStream) {
      ParallelExport target{*writer, table, doc->columns(), dates ? &*dates : nullptr,
                            [&](uint64_t rows, uint32_t position) { sink.counted(rows, position); }};
      zuved::ParallelReadOptions readOptions;
      readOptions.threads = threads;
      readOptions.limit = options.limit;
      result = exportInParallel([&] { return zuved::Document::open(shared.filter, job.database); },
                                target, readOptions);
    } else if (!options.limit || *options.limit > 0) {
      result = doc->read(sink);
    } else {
      result.end = zuved::ReadResult::End::Stopped;
      const ZuvedPosition pos = doc->position();
      result.stopOffset = pos.recordPos;
    }
    written = sink.written();
    shared.progress.update(index, written, result.stopOffset);
    if (result.end == zuved::ReadResult::End::EndOfData && !doc->dataPath().empty()) {
      // A data file cut short while it was read ends the data early, and
      // what was read would pass for the whole table: refuse it like a
      // damaged one.
      const int64_t now = currentSize(doc->dataPath());
      if (now < static_cast<int64_t>(size)) {
        shrunkTo = now;
        result.end = zuved::ReadResult::End::Damaged;
      } else if (result.stopOffset < size) {
        // Reading stopped before the end, and not at an end mark: a record
        // cut short, or records that cannot be read. What was read is not
        // the whole table.
        stopStatus = statusByteAt(dataPath, result.stopOffset);
        shortfall = stopStatus < format::kStatusEndOfData;
      }
    }
    const bool incomplete = shortfall || result.end == zuved::ReadResult::End::Damaged;
    putInPlace = !incomplete || options.partial;
    if (putInPlace) {
      if (ownWriter) ownWriter->finish();
      writerNote = writer->summaryNote();
      writerWarnings = writer->warnings();
      if (stream) stream->flush();
      if (file) file->commit();
    } else {
      // Rows already written to stdout stay written; a file is dropped.
      if (stream && !file) stream->flush();
      ownWriter.reset();
      stream.reset();
      if (file) file->abandon();
    }
  } catch (...) {
    ownWriter.reset();  // rolls back an --append before anything else
    stream.reset();
    if (file) file->abandon();
    throw;
  }

  const bool damaged = result.end == zuved::ReadResult::End::Damaged;
  // A file of its own format is dropped as well, unless --append changed
  // one in place (which then stays as it was).
  const bool ownFile = file || (!shared.format.byteStream && !options.append);
  const std::string notWritten =
      ownFile && !putInPlace ? "; " + job.outputPath + " was not written"
      : ownFile && options.partial && (damaged || shortfall) ? "; what was read is in " + job.outputPath + " (--partial)"
                                                             : "";
  if (damaged && shrunkTo) {
    say(job.database + ": " + dataPath + " changed during the export (" + std::to_string(size) +
        " bytes when opened, " + (*shrunkTo < 0 ? std::string("gone") : std::to_string(*shrunkTo) + " bytes") +
        " at the end), after " + records(written) + notWritten);
  } else if (result.definitionEnded && (damaged || shortfall)) {
    // The record's own bytes were there: what it needed from the
    // definition file was not.
    const size_t column = damaged ? result.damagedValues : 0;
    const std::vector<std::string> names = outputNames(doc->columns(), shared.codePage);
    say(job.database + ": the value of column \"" + (column < names.size() ? names[column] : "?") +
        "\" in the record at offset " + std::to_string(result.stopOffset) + " of " + dataPath +
        " cannot be read: its choice text or digit mask lies past the end of the definition file " +
        doc->definitionPath() + ", after " + records(written) + notWritten);
  } else if (damaged) {
    say(job.database + ": damaged record at offset " + std::to_string(result.stopOffset) + " of " +
        dataPath + ", after " + records(result.recordCount) + "; " +
        std::to_string(result.damagedValues) + " of its values had been read" + notWritten);
  } else if (shortfall) {
    const uint64_t left = size - result.stopOffset;
    const uint64_t recordLength = doc->recordLength();  // 0: unknown
    char status[16];
    std::snprintf(status, sizeof status, "0x%02x", stopStatus < 0 ? 0 : stopStatus);
    say(job.database + ": reading stopped at offset " + std::to_string(result.stopOffset) + " of " + dataPath +
        " (" + std::to_string(size) + " bytes), after " + records(written) + ": " + std::to_string(left) +
        (left == 1 ? " byte" : " bytes") + " left that begin with status byte " + status + ", not an end mark: " +
        (recordLength > left ? "a record cut short, " + std::to_string(left) + " of its " + std::to_string(recordLength) + " bytes"
                             : std::string("records that cannot be read")) +
        notWritten);
  }
  if (dates && dates->invalidCount() > 0) say(job.database + ": " + invalidDatesWarning(dates->invalidCount()));
  for (const std::string &warning : writerWarnings) say(job.database + ": " + warning);
  if (!shared.common.quiet) {
    std::string line = job.database + ": " + records(written) + (damaged || shortfall ? " read" : " exported") +
                       "; data file " + std::to_string(size) + " bytes; reading stopped at offset " +
                       std::to_string(result.stopOffset);
    if (result.end == zuved::ReadResult::End::Stopped) {
      line += " (--limit reached)";
    } else if (!damaged && !shortfall && result.stopOffset < size) {
      line += " (end mark)";
    }
    say(line + writerNote);
  }
  return damaged || shortfall ? kExitDamaged : kExitOk;
}

// Every database into the one file of --output, one after another; the
// file appears only if all of them went in (whole, or as far as they could
// be read with --partial).
std::vector<int> exportIntoOneFile(const Shared &shared, const std::vector<Job> &jobs) {
  std::vector<int> codes(jobs.size(), kExitOk);
  const std::string &path = shared.options.output;
  auto dropped = [&] { shared.progress.message("zuved: " + path + " was not written"); };
  std::unique_ptr<Writer> writer;
  try {
    writer = shared.format.make(writerOptionsFor(shared), WriterTarget{nullptr, path});
  } catch (const std::exception &err) {
    shared.progress.message(std::string("zuved: ") + err.what());
    codes.assign(jobs.size(), kExitCannotOpen);
    return codes;
  }
  for (size_t i = 0; i < jobs.size(); ++i) {
    codes[i] = exportOne(shared, jobs[i], i, writer.get());
    if (codes[i] == kExitDamaged && shared.options.partial) continue;
    if (codes[i] != kExitOk) {
      // The databases after it are not read: the file will not be written.
      if (codes[i] != kExitDamaged) dropped();
      return codes;
    }
  }
  try {
    writer->finish();
  } catch (const WriteError &err) {
    shared.progress.message(std::string("zuved: ") + err.what());
    dropped();
    codes.back() = std::max(codes.back(), static_cast<int>(kExitWriteFailed));
  } catch (const std::exception &err) {
    shared.progress.message(std::string("zuved: ") + err.what());
    dropped();
    codes.back() = std::max(codes.back(), static_cast<int>(kExitCannotOpen));
  }
  return codes;
}

// Options that mean something for some formats only; given with another
// format they would be silently ignored, so they are refused.
struct FormatBoundOption {
  const char *name;
  std::vector<std::string_view> formats;
};

const FormatBoundOption kFormatBoundOptions[] = {
    {"--dialect", {"sql"}},
    {"--delimiter", {"csv"}},
    {"--no-header", {"csv", "tsv"}},
    {"--null", {"csv", "tsv", "markdown"}},
    {"--exact", {"csv", "tsv", "json", "ndjson", "markdown"}},  // sql and sqlite are always exact
    {"--append", {"sqlite"}},
    {"--replace", {"sqlite"}},
};

bool given(const ExportOptions &options, std::string_view name) {
  return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

// A refusal of the options, or nothing.
std::optional<std::string> refusedOptions(const ExportOptions &options, const FormatInfo &format) {
  for (const FormatBoundOption &o : kFormatBoundOptions) {
    if (!given(options, o.name) ||
        std::find(o.formats.begin(), o.formats.end(), format.name) != o.formats.end())
      continue;
    std::string list;
    for (size_t i = 0; i < o.formats.size(); ++i)
      list += (i == 0 ? "" : i + 1 == o.formats.size() ? " or " : ", ") + std::string(o.formats[i]);
    return std::string(o.name) + " works with --format " + list + " only";
  }
  // A format of typed dates reads them by the --dates iso rules anyway.
  for (const char *name : {"--date-order", "--century-pivot"})
    if (given(options, name) && !options.isoDates && !format.typedDates)
      return std::string(name) + " works with --dates iso only, or with --format xlsx";
  if (options.append && options.replace) return std::string("--append and --replace exclude each other");
  return std::nullopt;
}

// At most this many databases at once: each holds a few descriptors (its
// two files, the output, a journal), and running out of them would fail
// databases that could be exported one after another.
size_t concurrencyAllowedByDescriptors(size_t wanted) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  constexpr rlim_t kReserved = 16;   // stdio, the filter, SQLite's own
  constexpr rlim_t kPerJob = 6;
  const rlim_t room = limit.rlim_cur > kReserved ? (limit.rlim_cur - kReserved) / kPerJob : 0;
  return std::max<size_t>(1, std::min<size_t>(wanted, static_cast<size_t>(room)));
}

}  // namespace

unsigned defaultThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  unsigned cores = 0;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<unsigned>(CPU_COUNT(&set));
  if (cores == 0) cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, kMaxDefaultThreads);
}

int runExport(const CommonOptions &common, const ExportOptions &givenOptions) {
  ExportOptions options = givenOptions;
  const FormatInfo *format = findFormat(options.format);
  if (format == nullptr) {
    printError("unknown format \"" + options.format + "\"");
    return kExitUsage;
  }
  if (options.delimiter.size() != 1 || options.delimiter == "\"" || options.delimiter == "\r" ||
      options.delimiter == "\n") {
    printError("--delimiter must be one character other than a quote or a line end");
    return kExitUsage;
  }
  if (std::optional<std::string> refusal = refusedOptions(options, *format)) {
    printError(*refusal);
    return kExitUsage;
  }
  if (!options.limitText.empty()) {
    // Digits only: "-1" or a number past the record counter is no limit
    // the user can have meant.
    const std::string &t = options.limitText;
    uint64_t n = 0;
    bool ok = t.size() <= 10 && t.find_first_not_of("0123456789") == std::string::npos;
    if (ok) n = std::stoull(t);
    if (!ok || n > 0xFFFFFFFFu) {
      printError("--limit takes a number of records from 0 to 4294967295, not \"" + t + "\"");
      return kExitUsage;
    }
    options.limit = n;
  }
  if (options.output == "-") options.output.clear();  // standard output
  if ((options.isoDates || format->typedDates) && !parseDateOrder(options.dateOrder)) {
    printError("--date-order must be mdy, dmy or ymd");
    return kExitUsage;
  }
  std::optional<CodePage> codePage;
  try {
    codePage.emplace(CodePage::load(common.encoding));
  } catch (const std::invalid_argument &err) {
    printError(std::string("--encoding: ") + err.what());
    return kExitUsage;
  }
  std::vector<Job> jobs;
  try {
    jobs = planJobs(options, *format, inputsOf(options.databases));
  } catch (const UsageError &err) {
    printError(err.what());
    return kExitUsage;
  }
  std::shared_ptr<const zuved::FilterLibrary> filter;
  try {
    filter = zuved::FilterLibrary::load(zuved::FilterLibrary::locate(common.filterPath));
  } catch (const zuved::Error &err) {
    printError(err.what());
    return kExitCannotOpen;
  }

  Progress progress(jobs.size(), !common.quiet && ::isatty(STDERR_FILENO) == 1);
  Shared shared{common, options, *format, *codePage, filter, progress};
  std::vector<int> codes(jobs.size(), kExitOk);
  const size_t threads =
      concurrencyAllowedByDescriptors(std::min<size_t>(std::max(1u, options.jobs), jobs.size()));
  if (intoOneFile(options, *format)) {
    codes = exportIntoOneFile(shared, jobs);
  } else if (threads <= 1) {
    for (size_t i = 0; i < jobs.size(); ++i) codes[i] = exportOne(shared, jobs[i], i);
  } else {
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t)
      workers.emplace_back([&] {
        for (size_t i = next++; i < jobs.size(); i = next++) codes[i] = exportOne(shared, jobs[i], i);
      });
    for (auto &w : workers) w.join();
  }
  progress.stop();
  int worst = kExitOk;
  for (int code : codes) worst = std::max(worst, code);
  return worst;
}

}  // namespace zuved::cli
