// zuved export: one database after another (or several at once with
// --jobs), each into its own output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "atomic_file.h"
#include "code_page.h"
#include "commands.h"
#include "exit_codes.h"
#include "iso_date.h"
#include "progress.h"
#include "table_columns.h"
#include "writers/writer.h"
#include "zuved/host.h"

namespace zuved::cli {
namespace {

namespace fs = std::filesystem;

// Status bytes from this value on mark the end of the data.
constexpr int kFirstEndStatus = 16;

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

// Whether the databases all go into the one file --output names.
bool intoOneFile(const ExportOptions &options, const FormatInfo &format) {
  return format.severalTables && options.databases.size() > 1 && !options.output.empty() &&
         !isDirectory(options.output);
}

std::vector<Job> planJobs(const ExportOptions &options, const FormatInfo &format) {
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
    writer_.row(dates_ != nullptr ? dates_->apply(row) : row);
    ++written_;
    if ((written_ & 1023) == 0) progress_.update(job_, written_, row.position);
    return !limit_ || written_ < *limit_;
  }
  uint64_t written() const { return written_; }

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
    say(err.what());
    return kExitCannotOpen;
  }
  shared.progress.setTotal(index, doc->dataFileSize());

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
  std::string writerNote;
  std::vector<std::string> writerWarnings;
  try {
    std::unique_ptr<Writer> ownWriter;
    if (intoFile == nullptr) ownWriter = shared.format.make(writerOptionsFor(shared), target);
    Writer *writer = intoFile != nullptr ? intoFile : ownWriter.get();
    writer->begin(table);
    ExportSink sink(*writer, options.limit, shared.progress, index, dates ? &*dates : nullptr);
    if (!options.limit || *options.limit > 0) {
      result = doc->read(sink);
    } else {
      result.end = zuved::ReadResult::End::Stopped;
      const ZuvedPosition pos = doc->position();
      result.stopOffset = pos.recordPos;
    }
    written = sink.written();
    shared.progress.update(index, written, result.stopOffset);
    // A data file cut short while it was read ends the data early, and what
    // was read would pass for the whole table: refuse it like a damaged one.
    if (result.end == zuved::ReadResult::End::EndOfData && !doc->dataPath().empty()) {
      const int64_t now = currentSize(doc->dataPath());
      if (now < static_cast<int64_t>(doc->dataFileSize())) {
        shrunkTo = now;
        result.end = zuved::ReadResult::End::Damaged;
      }
    }
    if (result.end != zuved::ReadResult::End::Damaged) {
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
  } catch (const std::exception &err) {
    say(job.database + ": " + err.what());
    stream.reset();
    if (file) file->abandon();
    return kExitCannotOpen;
  }

  const std::string dataPath = doc->dataPath().empty() ? job.database : doc->dataPath();
  const bool damaged = result.end == zuved::ReadResult::End::Damaged;
  // A file of its own format is dropped as well, unless --append changed
  // one in place (which then stays as it was).
  const bool fileDropped = file || (!shared.format.byteStream && !options.append);
  if (damaged && shrunkTo) {
    say(job.database + ": " + dataPath + " changed during the export (" +
        std::to_string(doc->dataFileSize()) + " bytes when opened, " +
        (*shrunkTo < 0 ? std::string("gone") : std::to_string(*shrunkTo) + " bytes") +
        " at the end), after " + records(written) +
        (fileDropped ? "; " + job.outputPath + " was not written" : ""));
  } else if (damaged) {
    say(job.database + ": damaged record at offset " + std::to_string(result.stopOffset) + " of " +
        dataPath + ", after " + records(result.recordCount) + "; " +
        std::to_string(result.damagedValues) + " of its values had been read" +
        (fileDropped ? "; " + job.outputPath + " was not written" : ""));
  }
  if (dates && dates->invalidCount() > 0) say(job.database + ": " + invalidDatesWarning(dates->invalidCount()));
  for (const std::string &warning : writerWarnings) say(job.database + ": " + warning);
  if (!shared.common.quiet) {
    const uint64_t size = doc->dataFileSize();
    std::string line = job.database + ": " + records(written) + (damaged ? " read" : " exported") +
                       "; data file " + std::to_string(size) + " bytes; reading stopped at offset " +
                       std::to_string(result.stopOffset);
    if (result.end == zuved::ReadResult::End::Stopped) {
      line += " (--limit reached)";
    } else if (!damaged && result.stopOffset < size) {
      const int status = statusByteAt(dataPath, result.stopOffset);
      if (status >= kFirstEndStatus) line += " (end mark)";
      else line += " (" + std::to_string(size - result.stopOffset) + " bytes left unread)";
    }
    say(line + writerNote);
  }
  return result.end == zuved::ReadResult::End::Damaged ? kExitDamaged : kExitOk;
}

// Every database into the one file of --output, one after another; the
// file appears only if all of them went in whole.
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
    if (codes[i] != kExitOk) {
      // The databases after it are not read: the file will not be written.
      if (codes[i] != kExitDamaged) dropped();
      return codes;
    }
  }
  try {
    writer->finish();
  } catch (const std::exception &err) {
    shared.progress.message(std::string("zuved: ") + err.what());
    dropped();
    codes.back() = kExitCannotOpen;
  }
  return codes;
}

}  // namespace

int runExport(const CommonOptions &common, const ExportOptions &options) {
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
  if (options.append && format->name != "sqlite") {
    printError("--append works with --format sqlite only");
    return kExitUsage;
  }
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
    jobs = planJobs(options, *format);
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
  const size_t threads = std::min<size_t>(std::max(1u, options.jobs), jobs.size());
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
