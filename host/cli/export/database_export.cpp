// One database's export, phase by phase: open, target, stream, commit or
// abandon, summary. Each phase leaves what the next needs in the export's
// members; a failure in any of them leaves no output behind that looks
// complete.
#include "database_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "atomic_file.h"
#include "byte_stream_target.h"
#include "database_format.h"
#include "exit_codes.h"
#include "export_row.h"
#include "iso_date.h"
#include "output_safety.h"
#include "parallel_export.h"
#include "table_columns.h"
#include "zuved/column_names.h"
#include "zuved/host.h"
#include "zuved/unmapped_bytes.h"

namespace zuved::cli {

using output::ByteStreamTarget;
using output::InputFiles;
using output::RefusedOutput;
using output::WriteError;
using table::buildTable;
using table::invalidDatesWarning;
using table::IsoDateRewriter;
using table::OutputColumn;
using table::Table;
using writers::exportInParallel;
using writers::ExportRow;
using writers::ParallelExport;
using writers::RowCounts;
using writers::Writer;
using writers::WriterOptions;
using writers::WriterTarget;
namespace interrupts = output::interrupts;

namespace {

namespace fs = std::filesystem;

std::string records(uint64_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

// What a failed --append did to its file: nothing, for it was rolled back.
std::string appendFate(const ExportOptions& options, const std::string& output) {
  if (!options.append) return "";
  return "; " + output + " was left as it was (--append rolled back)";
}

// Counts records into the writer; stops at --limit; feeds the progress bar.
class ExportSink final : public zuved::RowSink {
 public:
  ExportSink(Writer& writer, std::optional<uint64_t> limit, Progress& progress, size_t job,
             ExportRow& steps)
      : writer_(writer), limit_(limit), progress_(progress), job_(job), steps_(steps) {}

  bool row(const zuved::Row& row) override {
    // Only while a transaction waits to be rolled back does a signal let
    // the export go on; it stops here and the writer rolls back.
    if (interrupts::interrupted()) throw WriteError("interrupted");
    writer_.row(steps_.prepare(row, written_));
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
  ExportRow& steps_;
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
  // Names in messages through the code page; dates read by --date-order
  // and --century-pivot where the format or --dates iso types them.
  zuved::OpenOptions openOptions() const {
    const zuved::DateRule dates{
        zuved::parseDateOrder(options_.dateOrder).value_or(zuved::DateOrder::MonthDayYear),
        options_.centuryPivot};
    zuved::OpenOptions open(&run_.codePage, dates, options_.isoDates || run_.format.typedDates);
    open.lenient = run_.common.lenient;
    open.emptyAsNull = options_.emptyAsNull;
    return open;
  }
  bool fellShort() const { return !result_.complete(); }

  // The document, the table of the columns asked for, the date rule; an
  // exit code when the database cannot be exported at all.
  std::optional<int> open() {
    try {
      doc_.emplace(zuved::Document::open(run_.filter, job_.database, openOptions()));
    } catch (const zuved::Error& err) {
      say(err.what());
      return kExitCannotOpen;
    }
    if (const std::string warning =
            zuved::lenientWarning(job_.database, doc_->clearedFieldClasses());
        !warning.empty())
      say(warning);
    run_.progress.setTotal(index_, doc_->dataFileSize());
    {
      // The data file as the reader found it, whatever its case.
      InputFiles data;
      data.add(doc_->dataPath());
      data.refuseAsOutput(job_.outputPath);
    }
    try {
      table_ = buildTable(tableNameOf(options_, job_.database), doc_->columns(), run_.codePage,
                          options_.selection);
    } catch (const std::invalid_argument& err) {
      say(job_.database + ": " + err.what());
      return kExitUsage;
    }
    // A writer that takes dates from their parts needs no ISO text.
    steps_.emplace(table_,
                   (options_.isoDates || run_.format.typedDates) && !run_.format.datesFromParts,
                   run_.codePage);
    size_ = doc_->dataFileSize();
    return std::nullopt;
  }

  // Where a byte stream goes: a file that appears only when complete, or
  // stdout. Formats that build a file of their own are handed the path.
  std::optional<int> makeTarget() {
    target_.path = job_.outputPath;
    try {
      if (run_.format.byteStream && intoFile_ == nullptr && job_.stream != nullptr) {
        target_.stream = job_.stream;
      } else if (run_.format.byteStream && intoFile_ == nullptr) {
        out_ = ByteStreamTarget::open(job_.outputPath);
        target_.stream = out_.stream.get();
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
    ExportSink sink(*writer_, options_.limit, run_.progress, index_, *steps_);
    const bool wanted = !options_.limit || *options_.limit > 0;
    // A format that builds a file of its own takes every row on this
    // thread unless its writer puts rows in form apart from it: handing it
    // rows copied on others cost more than it saved.
    unsigned threads = options_.threads == 0 ? zuved::defaultReadThreads() : options_.threads;
    if (run_.format.mostReadThreads > 0) threads = std::min(threads, run_.format.mostReadThreads);
    if (wanted && threads > 1 && (run_.format.byteStream || run_.format.readsOnThreads)) {
      ParallelExport target{
          *writer_, doc_->identity(), *steps_,
          [&](uint64_t rows, uint32_t position) { sink.counted(rows, position); }};
      zuved::ParallelReadOptions readOptions;
      readOptions.threads = threads;
      readOptions.limit = options_.limit;
      result_ = exportInParallel(
          [&] { return zuved::Document::open(run_.filter, job_.database, openOptions()); }, target,
          readOptions);
    } else if (wanted) {
      result_ = doc_->read(sink);
      doc_->checkUnchanged(result_);  // --limit stopped it
    } else {
      result_.end = zuved::ReadResult::End::Stopped;
      result_.reason = zuved::ReadResult::Reason::Stopped;
      const ZuvedPosition pos = doc_->position();
      result_.stopOffset = pos.recordPos;
    }
    written_ = sink.written();
    run_.progress.update(index_, written_, result_.stopOffset);
  }

  void commitOrAbandon() {
    putInPlace_ = !fellShort() || options_.partial;
    if (putInPlace_) {
      if (ownWriter_) ownWriter_->finish();
      writerNote_ = writer_->summaryNote();
      writerWarnings_ = writer_->warnings();
      if (out_.stream) out_.stream->flush();
      if (out_.file) out_.file->commit();
    } else {
      // Rows already written to stdout stay written; a file is dropped.
      if (out_.stream && !out_.file) out_.stream->flush();
      abandon();
    }
  }

  void abandon() noexcept {
    ownWriter_.reset();  // rolls back an --append before anything else
    out_.stream.reset();
    if (out_.file) out_.file->abandon();
  }

  // What became of the output, when reading fell short.
  std::string outputFate() const {
    if (options_.append && !putInPlace_) return appendFate(options_, job_.outputPath);
    // A file of its own format is dropped as well, unless --append changed
    // one in place (which then stays as it was).
    const bool ownFile = out_.file || (!run_.format.byteStream && !options_.append);
    if (ownFile && !putInPlace_) return "; " + job_.outputPath + " was not written";
    if (ownFile && options_.partial && fellShort())
      return "; what was read is in " + job_.outputPath + " (--partial)";
    return "";
  }

  // Why reading fell short, if it did.
  void tellShortfall() const {
    if (!fellShort()) return;
    zuved::ReadContext context;
    context.database = job_.database;
    context.activity = "export";
    context.rowsRead = written_;
    if (result_.reason == zuved::ReadResult::Reason::DefinitionEnded)
      context.names = zuved::columnNames(doc_->columns(), run_.codePage);
    say(doc_->shortfallMessage(result_, context) + outputFate());
  }

  int summary() const {
    tellShortfall();
    // Not a shortfall (the end mark is the format's own end), but data no
    // reader reaches: told even with -q.
    zuved::ReadContext context;
    context.database = job_.database;
    if (const std::string warning = doc_->endMarkWarning(result_, context); !warning.empty())
      say(warning);
    const RowCounts& counted = steps_->counts();
    if (counted.badDates > 0) say(job_.database + ": " + invalidDatesWarning(counted.badDates));
    if (counted.unmapped.count() > 0)
      say(job_.database + ": " +
          counted.unmapped.warning(zuved::columnNames(doc_->columns(), run_.codePage)) +
          "; name the database's code page with --encoding");
    for (const std::string& warning : table_.renamed) say(job_.database + ": " + warning);
    for (const std::string& warning : writerWarnings_) say(job_.database + ": " + warning);
    if (!run_.common.quiet) {
      std::string line = job_.database + ": " + records(written_) +
                         (fellShort() ? " read" : " exported") + "; data file " +
                         std::to_string(size_) + " bytes; reading stopped at offset " +
                         std::to_string(result_.stopOffset);
      if (result_.reason == zuved::ReadResult::Reason::Stopped) {
        line += " (--limit reached)";
      } else if (result_.reason == zuved::ReadResult::Reason::EndMark) {
        line += " (end mark)";
      }
      say(line + writerNote_);
    }
    return fellShort() ? kExitDamaged : kExitOk;
  }

  const ExportRun& run_;
  const ExportOptions& options_;
  const ExportJob& job_;
  size_t index_;
  Writer* intoFile_;

  // open
  std::optional<zuved::Document> doc_;
  Table table_;
  std::optional<ExportRow> steps_;  // of every row, and what they counted
  uint64_t size_ = 0;               // of the data file when opened

  // target: destroyed after the writer, which may still flush into them
  ByteStreamTarget out_;
  WriterTarget target_;

  // stream
  std::unique_ptr<Writer> ownWriter_;
  Writer* writer_ = nullptr;
  zuved::ReadResult result_;
  uint64_t written_ = 0;

  // commit or abandon
  bool putInPlace_ = false;
  std::string writerNote_;
  std::vector<std::string> writerWarnings_;
};

}  // namespace

WriterOptions writerOptionsFor(const ExportRun& run) {
  return writerOptionsFrom(run.options, run.codePage);
}

int exportDatabase(const ExportRun& run, const ExportJob& job, size_t index, Writer* intoFile) {
  try {
    return DatabaseExport(run, job, index, intoFile).run();
  } catch (const RefusedOutput& err) {
    run.progress.message("zuved: " + job.database + ": " + err.what() +
                         appendFate(run.options, job.outputPath));
    return kExitUsage;
  } catch (const WriteError& err) {
    run.progress.message("zuved: " + job.database + ": " + err.what() +
                         appendFate(run.options, job.outputPath));
    return kExitWriteFailed;
  } catch (const zuved::Error& err) {
    // A reading thread found another database than the one exported: the
    // export is incomplete, as for a data file that changed under it.
    run.progress.message("zuved: " + std::string(err.what()) +
                         appendFate(run.options, job.outputPath));
    return err.code() == zuved::ErrorCode::DatabaseChanged ? kExitDamaged : kExitCannotOpen;
  } catch (const std::exception& err) {
    run.progress.message("zuved: " + job.database + ": " + err.what() +
                         appendFate(run.options, job.outputPath));
    return kExitCannotOpen;
  }
}

}  // namespace zuved::cli
