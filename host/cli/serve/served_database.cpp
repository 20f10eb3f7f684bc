// Reading one database for the server: the index of its live records, pages
// of rows read from it, and finds.
#include "served_database.h"

#include <algorithm>

#include "row_json.h"
#include "table_columns.h"
#include "zuved/ascii_case.h"
#include "zuved/column_names.h"
#include "zuved/error.h"
#include "zuved/lenient_open.h"
#include "zuved/parallel_read.h"

namespace zuved::cli::serve {

namespace {

// Threads for a database's one full read: as many as it gains from, and
// few enough to leave cores to other requests.
constexpr unsigned kIndexThreads = 6;

// The reading position of each row, taken on the reading threads.
struct Positions final : zuved::RowBatch {
  std::vector<uint32_t> at;
};

// Collects positions without knowing where its rows stand in the table; the consumer works that
// out from the place of the batch.
class PositionBuilder final : public zuved::BatchBuilder {
 public:
  void add(const zuved::Row& row) override { batch_->at.push_back(row.position); }
  size_t bytes() const override { return batch_->at.size() * sizeof(uint32_t); }
  // An empty batch takes the place of the full one, so that add() has something to write to
  // afterwards.
  std::unique_ptr<zuved::RowBatch> take() override {
    std::unique_ptr<zuved::RowBatch> full = std::move(batch_);
    batch_ = std::make_unique<Positions>();
    return full;
  }

 private:
  std::unique_ptr<Positions> batch_ = std::make_unique<Positions>();
};

// Keeps the position of every kStride-th row of the table, the rows
// arriving in table order; stops when the server does.
class IndexConsumer final : public zuved::BatchConsumer {
 public:
  IndexConsumer(LiveIndex& index, const std::atomic<bool>& stopping)
      : index_(index), stopping_(stopping) {}
  std::unique_ptr<zuved::BatchBuilder> makeBuilder() override {
    return std::make_unique<PositionBuilder>();
  }
  void consume(zuved::RowBatch& batch, size_t rows, const zuved::BatchPlace& place) override {
    // Once this exception leaves build(), no index is stored. build() had already cleared doc_ and
    // index_, so a later request starts it afresh.
    if (stopping_.load(std::memory_order_relaxed)) throw Conflict("the server is stopping");
    const auto& at = static_cast<Positions&>(batch).at;
    for (size_t i = 0; i < rows; ++i) {
      const uint64_t n = place.firstIndex + i;
      // Row numbers run on across batches: with firstIndex 200 and 100 rows, i = 56 gives n = 256,
      // and at[56] becomes positions[1]. The batches must arrive in order, or positions[b] would
      // no longer belong to row b * kStride.
      if (n % LiveIndex::kStride == 0)
        index_.positions.push_back(ZuvedPosition{at[i], static_cast<uint32_t>(n)});
    }
    count_ = place.firstIndex + rows;
  }
  uint64_t count() const { return count_; }

 private:
  LiveIndex& index_;
  const std::atomic<bool>& stopping_;
  uint64_t count_ = 0;
};

// Skips `skip` records, then writes `limit` of them as JSON arrays.
class PageSink final : public zuved::RowSink {
 public:
  PageSink(const std::vector<zuved::Column>& columns, const table::ValueTextOptions& text,
           uint64_t skip, uint64_t limit, std::string& out)
      : columns_(columns), text_(text), skip_(skip), limit_(limit), out_(out) {}
  bool row(const zuved::Row& row) override {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    // The first row also opens the outer array. rows() closes it, because the read may end before
    // the limit is reached.
    out_ += written_ == 0 ? "[[" : ",[";
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (i > 0) out_ += ',';
      // A row may hold fewer values than there are columns; the nulls keep its array as long as
      // columns_.
      if (i < row.values.size())
        appendJsonValue(row.values[i], columns_[i], text_, out_);
      else
        out_ += "null";
    }
    out_ += ']';
    // False ends the read with the row that fills the page. The test comes after the writing, so a
    // limit of 0 would still give one row; rows() answers that case before it reads.
    return ++written_ < limit_;
  }
  uint64_t written() const { return written_; }

 private:
  const std::vector<zuved::Column>& columns_;
  const table::ValueTextOptions& text_;
  uint64_t skip_;
  uint64_t limit_;
  std::string& out_;
  uint64_t written_ = 0;
};

// Tries each start in turn and folds ASCII letters alone, so other characters must match byte for
// byte. An empty needle matches at the first start, even in an empty text.
bool containsIgnoringCase(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (size_t i = 0; i + needle.size() <= text.size(); ++i)
    if (zuved::sameIgnoringAsciiCase(text.substr(i, needle.size()), needle)) return true;
  return false;
}

// Numbers the records from `first`, an indexed position at or before request.from, and tests those
// from request.from on. The read goes on until a match, the deadline, a server stop or the end of
// the data.
class FindSink final : public zuved::RowSink {
 public:
  FindSink(const FindRequest& request, const zuved::Column& column,
           const table::ValueTextOptions& text, uint64_t first, const std::atomic<bool>& stopping)
      : request_(request), column_(column), text_(text), next_(first), stopping_(stopping) {}
  bool row(const zuved::Row& row) override {
    // Counted before any return, so next() is one past the last record seen. The clock is looked
    // at on n = 4095, 8191 and so on, each the last record of a stride of 256. Reading starts in
    // the stride that holds request.from, so a stop there never falls short of it, and a new find
    // can go on from next().
    const uint64_t n = next_++;
    if (n >= request_.from && request_.column < row.values.size() && matches(row)) {
      found_ = n;
      return false;
    }
    // The clock is looked at now and then: a find answers in good time,
    // saying how far it came.
    if ((n & 4095) == 4095 && (std::chrono::steady_clock::now() > request_.deadline ||
                               stopping_.load(std::memory_order_relaxed)))
      return false;
    return true;
  }
  std::optional<uint64_t> found() const { return found_; }
  uint64_t next() const { return next_; }

 private:
  bool matches(const zuved::Row& row) {
    // appendValueText adds to what is there, so the last record's text must go first; the buffer
    // itself is used again.
    scratch_.clear();
    table::appendValueText(row.values[request_.column], column_, text_, scratch_);
    if (request_.equals)
      return request_.ignoreCase ? zuved::sameIgnoringAsciiCase(scratch_, request_.value)
                                 : scratch_ == request_.value;
    return request_.ignoreCase ? containsIgnoringCase(scratch_, request_.value)
                               : scratch_.find(request_.value) != std::string::npos;
  }

  const FindRequest& request_;
  const zuved::Column& column_;
  const table::ValueTextOptions& text_;
  uint64_t next_;
  const std::atomic<bool>& stopping_;
  std::optional<uint64_t> found_;
  std::string scratch_;
};

}  // namespace

// Opens nothing: the first request finds neither document nor index, and refresh() then builds
// both.
ServedDatabase::ServedDatabase(std::shared_ptr<const zuved::FilterLibrary> filter,
                               CatalogEntry entry, bool lenient, const CodePage& names,
                               const std::atomic<bool>& stopping)
    : filter_(std::move(filter)),
      entry_(std::move(entry)),
      lenient_(lenient),
      names_(names),
      stopping_(stopping) {}

zuved::OpenOptions ServedDatabase::openOptions() const {
  // Dates as delivered, as the JSON export shows them by default.
  zuved::OpenOptions options(&names_, zuved::DateRule{}, false);
  options.lenient = lenient_;
  return options;
}

// One read of the whole table, on several threads: the index holds the
// same positions, and the read ends the same way, as one sequential read.
void ServedDatabase::build() {
  // Both are dropped first, so that a build that throws leaves no stale pair behind and the next
  // refresh() tries again.
  doc_.reset();
  index_.reset();
  zuved::Document doc = zuved::Document::open(filter_, entry_.path, openOptions());
  auto index = std::make_shared<LiveIndex>();
  index->identity = doc.identity();
  IndexConsumer consumer(*index, stopping_);
  zuved::ParallelReadOptions options;
  options.threads = std::min(zuved::defaultReadThreads(), kIndexThreads);
  options.identity = &index->identity;
  index->result = zuved::readInParallel(
      [&] { return zuved::Document::open(filter_, entry_.path, openOptions()); }, consumer,
      options);
  index->total = consumer.count();
  // Stored only when the whole read is through. The document kept is the one whose identity the
  // index carries, so positions and document belong together.
  doc_.emplace(std::move(doc));
  index_ = std::move(index);
}

// Only a changed database leads to a new build. Any other error goes to the caller and leaves the
// document and the index as they were.
void ServedDatabase::refresh() {
  if (!doc_ || !index_) return build();
  try {
    doc_->requireUnchangedOnDisk();
  } catch (const zuved::Error& err) {
    if (err.code() != zuved::ErrorCode::DatabaseChanged) throw;
    build();
  }
}

DatabaseSummary ServedDatabase::summary(const CodePage& page) {
  // Held through a build as well: the first request for a database can keep others waiting for the
  // full read, and they then find the index ready.
  std::lock_guard<std::mutex> hold(lock_);
  refresh();
  DatabaseSummary s;
  s.columns = doc_->columns();
  const table::Table t =
      table::buildTable(entry_.name, s.columns, page, std::vector<std::string>{});
  s.names = namesOf(page);
  s.total = index_->total;
  s.reason = zuved::reasonWord(index_->result.reason);
  zuved::ReadContext context;
  context.database = entry_.definition;
  context.activity = "export";
  context.rowsRead = index_->total;
  if (index_->result.reason == zuved::ReadResult::Reason::DefinitionEnded)
    context.names = zuved::columnNames(s.columns, page);
  s.shortfall = doc_->shortfallMessage(index_->result, context);
  if (std::string w = doc_->endMarkWarning(index_->result, context); !w.empty())
    s.warnings.push_back(std::move(w));
  if (std::string w = zuved::lenientWarning(entry_.definition, doc_->clearedFieldClasses());
      !w.empty())
    s.warnings.push_back(std::move(w));
  for (const std::string& w : t.renamed) s.warnings.push_back(entry_.definition + ": " + w);
  return s;
}

// Reads doc_, so it is called with lock_ held and after refresh() has succeeded.
std::vector<std::string> ServedDatabase::namesOf(const CodePage& page) const {
  const table::Table t =
      table::buildTable(entry_.name, doc_->columns(), page, std::vector<std::string>{});
  std::vector<std::string> names;
  for (const table::OutputColumn& c : t.columns) names.push_back(c.name);
  return names;
}

RowsPage ServedDatabase::rows(uint64_t offset, uint64_t limit, const CodePage& page) {
  std::lock_guard<std::mutex> hold(lock_);
  refresh();
  RowsPage answer;
  answer.names = namesOf(page);
  answer.total = index_->total;
  answer.rows = "[]";
  // An offset past the end is no error but an empty page with the total. Beyond this line offset <
  // total, which is what makes positions[b] exist.
  if (offset >= index_->total || limit == 0) return answer;
  std::string& out = answer.rows;
  out.clear();
  // Offset 1000 gives b = 3, the position of record 768, and the sink skips the 232 records
  // between. No page skips more than 255.
  const uint64_t b = offset / LiveIndex::kStride;
  table::ValueTextOptions text;
  text.codePage = &page;
  PageSink sink(doc_->columns(), text, offset - b * LiveIndex::kStride, limit, out);
  doc_->setPosition(index_->positions[b]);
  zuved::ReadResult result = doc_->read(sink);
  doc_->checkUnchanged(result);
  // Clearing doc_ is enough to force a new build, as refresh() wants both it and the index. The
  // rows read so far are dropped with the local answer.
  if (result.reason == zuved::ReadResult::Reason::DataFileChanged) {
    // Changed since the look above: the index is of another table now.
    doc_.reset();
    throw Conflict(entry_.definition + ": the data file changed while it was read; ask again");
  }
  // With no row written the sink has not opened the outer array either, so the empty array is put
  // in whole.
  if (sink.written() == 0) {
    out = "[]";
  } else {
    out += ']';
  }
  return answer;
}

FindResult ServedDatabase::find(const FindRequest& request, const CodePage& page) {
  std::shared_ptr<const LiveIndex> index;
  {
    std::lock_guard<std::mutex> hold(lock_);
    refresh();
    // A later build puts a new index into index_ and leaves this one unaltered, so the search can
    // use it without the lock for as long as it takes.
    index = index_;
  }
  FindResult result;
  // The answer for the early returns below: no record from request.from on was looked at.
  result.searched = std::min(request.from, index->total);
  if (request.from >= index->total) return result;
  zuved::Document doc = zuved::Document::open(filter_, entry_.path, openOptions());
  // The files may have changed between refresh() and this open, and the positions hold only for
  // the database they were taken from.
  doc.requireSame(index->identity);
  if (request.column >= doc.columns().size()) return result;
  const uint64_t b = request.from / LiveIndex::kStride;
  table::ValueTextOptions text;
  text.codePage = &page;
  FindSink sink(request, doc.columns()[request.column], text, b * LiveIndex::kStride, stopping_);
  doc.setPosition(index->positions[b]);
  zuved::ReadResult read = doc.read(sink);
  doc.checkUnchanged(read);
  if (read.reason == zuved::ReadResult::Reason::DataFileChanged)
    throw Conflict(entry_.definition + ": the data file changed while it was read; ask again");
  result.found = sink.found();
  // A match at record n means the n records before it are done with; without one, this is the
  // number to go on from. A search that reads all of a table of 1000 records ends with next() at
  // 1000, equal to the total.
  result.searched = std::min(result.found ? *result.found : sink.next(), index->total);
  return result;
}

}  // namespace zuved::cli::serve
