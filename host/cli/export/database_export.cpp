// One database's export, phase by phase: open, target, stream, commit or
// abandon, summary. Each phase leaves what the next needs in the export's
// members; a failure in any of them leaves no output behind that looks
// complete.
#include "database_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "atomic_file.h"
#include "check/refusal_reason.h"
#include "database_format.h"
#include "exit_codes.h"
#include "iso_date.h"
#include "output_safety.h"
#include "parallel_export.h"
#include "table_columns.h"
#include "zuved/host.h"

namespace zuved::cli {
namespace {

namespace fs = std::filesystem;

std::string records(uint64_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

// The status byte of the record at `offset`, or -1.
int statusByteAt(const std::string& path, uint64_t offset) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  unsigned char byte = 0;
  const ssize_t n = ::pread(fd, &byte, 1, static_cast<off_t>(offset));
  ::close(fd);
  return n == 1 ? byte : -1;
}

// The data file's size on disk now, or -1 when it cannot be told (a
// database in memory, or a file that has gone).
int64_t currentSize(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Counts records into the writer; stops at --limit; feeds the progress bar.
class ExportSink final : public zuved::RowSink {
 public:
  ExportSink(Writer& writer, std::optional<uint64_t> limit, Progress& progress, size_t job,
             IsoDateRewriter* dates)
      : writer_(writer), limit_(limit), progress_(progress), job_(job), dates_(dates) {}

  bool row(const zuved::Row& row) override {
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
  Writer& writer_;
  std::optional<uint64_t> limit_;
  Progress& progress_;
  size_t job_;
  IsoDateRewriter* dates_;
  uint64_t written_ = 0;
};

class DatabaseExport {
 public:
  DatabaseExport(const ExportRun& run, const ExportJob& job, size_t index, Writer* intoFile)
      : run_(run), options_(run.options), job_(job), index_(index), intoFile_(intoFile) {}

  int run() {
    if (std::optional<int> failed = open()) return *failed;
    if (std::optional<int> failed = makeTarget()) return *failed;
    try {
      stream();
      commitOrAbandon();
    } catch (...) {
      abandon();
      throw;
    }
    return summary();
  }

 private:
  void say(const std::string& line) const { run_.progress.message("zuved: " + line); }
  bool damaged() const { return result_.end == zuved::ReadResult::End::Damaged; }

  // The document, the table of the columns asked for, the date rule; an
  // exit code when the database cannot be exported at all.
  std::optional<int> open() {
    try {
      doc_.emplace(zuved::Document::open(run_.filter, job_.database));
    } catch (const zuved::Error& err) {
      say(check::openFailureText(err, run_.codePage));
      return kExitCannotOpen;
    }
    run_.progress.setTotal(index_, doc_->dataFileSize());
    {
      // The data file as the reader found it, whatever its case.
      InputFiles data;
      data.add(doc_->dataPath());
      data.refuseAsOutput(job_.outputPath);
    }
    try {
      table_ = buildTable(fs::path(job_.database).stem().string(), doc_->columns(), run_.codePage,
                          options_.columns);
    } catch (const std::invalid_argument& err) {
      say(job_.database + ": " + err.what());
      return kExitUsage;
    }
    if (options_.isoDates || run_.format.typedDates)
      dates_.emplace(table_,
                     IsoDateRule{*parseDateOrder(options_.dateOrder), options_.centuryPivot});
    dataPath_ = doc_->dataPath().empty() ? job_.database : doc_->dataPath();
    size_ = doc_->dataFileSize();
    return std::nullopt;
  }

  // Where a byte stream goes: a file that appears only when complete, or
  // stdout. Formats that build a file of their own are handed the path.
  std::optional<int> makeTarget() {
    target_.path = job_.outputPath;
    try {
      if (run_.format.byteStream && intoFile_ == nullptr) {
        if (!job_.outputPath.empty()) {
          file_ = std::make_unique<AtomicFile>(job_.outputPath);
          stream_ = std::make_unique<FdOutput>(file_->fd());
        } else {
          stream_ = std::make_unique<FdOutput>(STDOUT_FILENO);
        }
        target_.stream = stream_.get();
      }
    } catch (const std::system_error& err) {
      say(err.what());
      return kExitCannotOpen;
    }
    return std::nullopt;
  }

  // Every row into the writer, then how reading ended.
  void stream() {
    if (intoFile_ == nullptr) ownWriter_ = run_.format.make(writerOptionsFor(run_), target_);
    writer_ = intoFile_ != nullptr ? intoFile_ : ownWriter_.get();
    writer_->begin(table_);
    IsoDateRewriter* dates = dates_ ? &*dates_ : nullptr;
    ExportSink sink(*writer_, options_.limit, run_.progress, index_, dates);
    const bool wanted = !options_.limit || *options_.limit > 0;
    // A format that builds a file of its own takes every row on this
    // thread; handing it rows copied on others cost more than it saved.
    const unsigned threads = options_.threads == 0 ? defaultThreads() : options_.threads;
    if (wanted && threads > 1 && run_.format.byteStream) {
      ParallelExport target{
          *writer_, table_, doc_->columns(), dates,
          [&](uint64_t rows, uint32_t position) { sink.counted(rows, position); }};
      zuved::ParallelReadOptions readOptions;
      readOptions.threads = threads;
      readOptions.limit = options_.limit;
      result_ = exportInParallel([&] { return zuved::Document::open(run_.filter, job_.database); },
                                 target, readOptions);
    } else if (wanted) {
      result_ = doc_->read(sink);
    } else {
      result_.end = zuved::ReadResult::End::Stopped;
      const ZuvedPosition pos = doc_->position();
      result_.stopOffset = pos.recordPos;
    }
    written_ = sink.written();
    run_.progress.update(index_, written_, result_.stopOffset);
    judgeEnd();
  }

  // Whether the data ended where the data file does, or at an end mark.
  void judgeEnd() {
    if (result_.end != zuved::ReadResult::End::EndOfData || doc_->dataPath().empty()) return;
    // A data file cut short while it was read ends the data early, and
    // what was read would pass for the whole table: refuse it like a
    // damaged one.
    const int64_t now = currentSize(doc_->dataPath());
    if (now < static_cast<int64_t>(size_)) {
      shrunkTo_ = now;
      result_.end = zuved::ReadResult::End::Damaged;
    } else if (result_.stopOffset < size_) {
      // Reading stopped before the end, and not at an end mark: a record
      // cut short, or records that cannot be read. What was read is not
      // the whole table.
      stopStatus_ = statusByteAt(dataPath_, result_.stopOffset);
      shortfall_ = stopStatus_ < format::kStatusEndOfData;
    }
  }

  void commitOrAbandon() {
    putInPlace_ = !(shortfall_ || damaged()) || options_.partial;
    if (putInPlace_) {
      if (ownWriter_) ownWriter_->finish();
      writerNote_ = writer_->summaryNote();
      writerWarnings_ = writer_->warnings();
      if (stream_) stream_->flush();
      if (file_) file_->commit();
    } else {
      // Rows already written to stdout stay written; a file is dropped.
      if (stream_ && !file_) stream_->flush();
      abandon();
    }
  }

  void abandon() noexcept {
    ownWriter_.reset();  // rolls back an --append before anything else
    stream_.reset();
    if (file_) file_->abandon();
  }

  // What became of the output, when reading fell short.
  std::string outputFate() const {
    // A file of its own format is dropped as well, unless --append changed
    // one in place (which then stays as it was).
    const bool ownFile = file_ || (!run_.format.byteStream && !options_.append);
    if (ownFile && !putInPlace_) return "; " + job_.outputPath + " was not written";
    if (ownFile && options_.partial && (damaged() || shortfall_))
      return "; what was read is in " + job_.outputPath + " (--partial)";
    return "";
  }

  // Why reading fell short, if it did.
  void tellShortfall() const {
    const std::string notWritten = outputFate();
    if (damaged() && shrunkTo_) {
      say(job_.database + ": " + dataPath_ + " changed during the export (" +
          std::to_string(size_) + " bytes when opened, " +
          (*shrunkTo_ < 0 ? std::string("gone") : std::to_string(*shrunkTo_) + " bytes") +
          " at the end), after " + records(written_) + notWritten);
    } else if (result_.definitionEnded && (damaged() || shortfall_)) {
      // The record's own bytes were there: what it needed from the
      // definition file was not.
      const size_t column = damaged() ? result_.damagedValues : 0;
      const std::vector<std::string> names = outputNames(doc_->columns(), run_.codePage);
      say(job_.database + ": the value of column \"" +
          (column < names.size() ? names[column] : "?") + "\" in the record at offset " +
          std::to_string(result_.stopOffset) + " of " + dataPath_ +
          " cannot be read: its choice text or digit mask lies past the end of the definition "
          "file " +
          doc_->definitionPath() + ", after " + records(written_) + notWritten);
    } else if (damaged()) {
      say(job_.database + ": damaged record at offset " + std::to_string(result_.stopOffset) +
          " of " + dataPath_ + ", after " + records(result_.recordCount) + "; " +
          std::to_string(result_.damagedValues) + " of its values had been read" + notWritten);
    } else if (shortfall_) {
      const uint64_t left = size_ - result_.stopOffset;
      const uint64_t recordLength = doc_->recordLength();  // 0: unknown
      char status[16];
      std::snprintf(status, sizeof status, "0x%02x", stopStatus_ < 0 ? 0 : stopStatus_);
      say(job_.database + ": reading stopped at offset " + std::to_string(result_.stopOffset) +
          " of " + dataPath_ + " (" + std::to_string(size_) + " bytes), after " +
          records(written_) + ": " + std::to_string(left) + (left == 1 ? " byte" : " bytes") +
          " left that begin with status byte " + status + ", not an end mark: " +
          (recordLength > left ? "a record cut short, " + std::to_string(left) + " of its " +
                                     std::to_string(recordLength) + " bytes"
                               : std::string("records that cannot be read")) +
          notWritten);
    }
  }

  int summary() const {
    tellShortfall();
    if (dates_ && dates_->invalidCount() > 0)
      say(job_.database + ": " + invalidDatesWarning(dates_->invalidCount()));
    for (const std::string& warning : writerWarnings_) say(job_.database + ": " + warning);
    const bool fellShort = damaged() || shortfall_;
    if (!run_.common.quiet) {
      std::string line = job_.database + ": " + records(written_) +
                         (fellShort ? " read" : " exported") + "; data file " +
                         std::to_string(size_) + " bytes; reading stopped at offset " +
                         std::to_string(result_.stopOffset);
      if (result_.end == zuved::ReadResult::End::Stopped) {
        line += " (--limit reached)";
      } else if (!fellShort && result_.stopOffset < size_) {
        line += " (end mark)";
      }
      say(line + writerNote_);
    }
    return fellShort ? kExitDamaged : kExitOk;
  }

  const ExportRun& run_;
  const ExportOptions& options_;
  const ExportJob& job_;
  size_t index_;
  Writer* intoFile_;

  // open
  std::optional<zuved::Document> doc_;
  Table table_;
  std::optional<IsoDateRewriter> dates_;
  std::string dataPath_;  // the data file, or the database's name in memory
  uint64_t size_ = 0;     // of the data file when opened

  // target: destroyed after the writer, which may still flush into them
  std::unique_ptr<AtomicFile> file_;
  std::unique_ptr<FdOutput> stream_;
  WriterTarget target_;

  // stream
  std::unique_ptr<Writer> ownWriter_;
  Writer* writer_ = nullptr;
  zuved::ReadResult result_;
  uint64_t written_ = 0;
  std::optional<int64_t> shrunkTo_;
  int stopStatus_ = -1;  // the status byte where reading stopped short, or -1
  bool shortfall_ = false;

  // commit or abandon
  bool putInPlace_ = false;
  std::string writerNote_;
  std::vector<std::string> writerWarnings_;
};

}  // namespace

WriterOptions writerOptionsFor(const ExportRun& run) {
  const ExportOptions& options = run.options;
  WriterOptions writerOptions;
  writerOptions.text.codePage = &run.codePage;
  writerOptions.text.exact = options.exact;
  writerOptions.nullText = options.nullText;
  writerOptions.delimiter = options.delimiter[0];
  writerOptions.header = !options.noHeader;
  writerOptions.sqlDialect = options.sqlDialect;
  writerOptions.append = options.append;
  return writerOptions;
}

int exportDatabase(const ExportRun& run, const ExportJob& job, size_t index, Writer* intoFile) {
  try {
    return DatabaseExport(run, job, index, intoFile).run();
  } catch (const RefusedOutput& err) {
    run.progress.message("zuved: " + job.database + ": " + err.what());
    return kExitUsage;
  } catch (const WriteError& err) {
    run.progress.message("zuved: " + job.database + ": " + err.what());
    return kExitWriteFailed;
  } catch (const std::exception& err) {
    run.progress.message("zuved: " + job.database + ": " + err.what());
    return kExitCannotOpen;
  }
}

}  // namespace zuved::cli
