// One table read by several documents at once, merged back into the order
// and the result of one sequential read.
#include "zuved/parallel_read.h"

#include "read_ending.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace zuved {
namespace {

// How one range's read ended.
struct RangeEnd {
  bool reachedNext = false;  // the next live record lies in a later range
  ReadResult read;           // otherwise: how the table's read ended
};

// Hands a batch on with the data-file end of each of its rows and its size;
// false when no more is wanted.
using Emit = std::function<bool(std::unique_ptr<RowBatch>, std::vector<uint32_t>&&, size_t)>;

// Takes the rows of one range, [from, to), into batches. A record belongs
// to the range when it ends at `to` or before; ranges begin at multiples of
// the record length, so that is when it begins before `to`. The reading
// position after a delivered record is just past it, so the record's place
// is known while its row is in hand.
class RangeSink final : public RowSink {
 public:
  RangeSink(Document& doc, uint32_t to, bool bounded, BatchBuilder& builder,
            const ParallelReadOptions& options, const Emit& emit)
      : doc_(doc), to_(to), bounded_(bounded), builder_(builder), options_(options), emit_(emit) {}

  bool row(const Row& row) override {
    const uint32_t end = doc_.position().recordPos;
    if (bounded_ && end > to_) {
      reachedNext_ = true;
      return false;
    }
    builder_.add(row);
    ends_.push_back(end);
    if (ends_.size() >= options_.batchRows || builder_.bytes() >= options_.batchBytes)
      return flush();
    return true;
  }

  // Hands the batch in hand on; false when no more is wanted.
  bool flush() {
    if (ends_.empty()) return !stopped_;
    std::vector<uint32_t> ends;
    ends.swap(ends_);
    const size_t bytes = builder_.bytes();
    if (!emit_(builder_.take(), std::move(ends), bytes)) stopped_ = true;
    return !stopped_;
  }

  bool reachedNext() const { return reachedNext_; }
  bool stopped() const { return stopped_; }

 private:
  Document& doc_;
  uint32_t to_;
  bool bounded_;
  BatchBuilder& builder_;
  const ParallelReadOptions& options_;
  const Emit& emit_;
  std::vector<uint32_t> ends_;
  bool reachedNext_ = false;
  bool stopped_ = false;
};

// Reads the range [from, to) (to unbounded for the last range). Returns
// nullopt when the consumer wanted no more.
std::optional<RangeEnd> readRange(Document& doc, uint32_t from, uint32_t to, bool bounded,
                                  BatchBuilder& builder, const ParallelReadOptions& options,
                                  const Emit& emit) {
  doc.setPosition(ZuvedPosition{from, 0});
  RangeSink sink(doc, to, bounded, builder, options, emit);
  const ReadResult r = doc.read(sink);
  if (sink.stopped() || !sink.flush()) return std::nullopt;
  RangeEnd end;
  if (sink.reachedNext()) {
    end.reachedNext = true;
  } else {
    end.read = r;
  }
  return end;
}

// Hands batches to the consumer in table order and applies the limit.
class Merger {
 public:
  Merger(BatchConsumer& consumer, std::optional<uint64_t> limit, const Document& first)
      : consumer_(consumer),
        limit_(limit),
        recordLength_(first.recordLength()),
        dataSize_(first.dataFileSize()) {}

  // False once the limit is reached.
  bool take(RowBatch& batch, const std::vector<uint32_t>& ends) {
    size_t n = ends.size();
    if (limit_) n = static_cast<size_t>(std::min<uint64_t>(n, *limit_ - rows_));
    if (n > 0) {
      consumer_.consume(batch, n, BatchPlace{rows_, ends[n - 1]});
      rows_ += n;
      lastEnd_ = ends[n - 1];
    }
    if (limit_ && rows_ >= *limit_) full_ = true;
    return !full_;
  }

  ReadResult result(const RangeEnd* end) const {
    ReadResult r;
    if (full_ || end == nullptr) {
      r.end = ReadResult::End::Stopped;
      r.reason = ReadResult::Reason::Stopped;
      r.stopOffset = lastEnd_;
      r.recordLength = recordLength_;
      r.dataSize = dataSize_;
    } else {
      r = end->read;
    }
    r.records = static_cast<uint32_t>(rows_);
    r.recordCount = static_cast<uint32_t>(rows_);
    return r;
  }

 private:
  BatchConsumer& consumer_;
  std::optional<uint64_t> limit_;
  uint64_t rows_ = 0;
  uint32_t lastEnd_ = 0;
  bool full_ = false;
  uint32_t recordLength_;
  uint64_t dataSize_;
};

struct Batch {
  std::unique_ptr<RowBatch> rows;
  std::vector<uint32_t> ends;
  size_t bytes = 0;
};

struct RangeState {
  std::deque<Batch> batches;
  bool done = false;
  std::optional<RangeEnd> end;
  std::exception_ptr error;
};

// The ranges between the reading threads and the consumer. Memory stays
// bounded: a range is started only while it is close enough to the one
// being consumed, the ranges ahead of it wait while their batches together
// hold `budget` bytes, and the range being consumed waits while it holds
// `queued` batches. The consumer waits only for an empty range, so the
// range being consumed always moves.
class Pipeline {
 public:
  Pipeline(size_t ranges, size_t window, size_t queued, size_t budget)
      : ranges_(ranges), window_(window), queued_(queued), budget_(budget) {}

  // The next range for a reading thread, or nullopt when none is left.
  std::optional<size_t> next() {
    std::unique_lock lock(lock_);
    room_.wait(lock,
               [&] { return cancel_ || next_ >= ranges_.size() || next_ < consuming_ + window_; });
    if (cancel_ || next_ >= ranges_.size()) return std::nullopt;
    return next_++;
  }

  bool push(size_t range, Batch batch) {
    std::unique_lock lock(lock_);
    RangeState& r = ranges_[range];
    ++waiting_;
    room_.wait(lock, [&] {
      return cancel_ || (range == consuming_ ? r.batches.size() < queued_ : held_ < budget_);
    });
    --waiting_;
    if (cancel_) return false;
    held_ += batch.bytes;
    r.batches.push_back(std::move(batch));
    // Only the consumer waits there, and only for an empty range.
    if (range == consuming_ && r.batches.size() == 1) ready_.notify_one();
    return true;
  }

  void finish(size_t range, std::optional<RangeEnd> end, std::exception_ptr error) {
    std::lock_guard lock(lock_);
    ranges_[range].done = true;
    ranges_[range].end = end;
    ranges_[range].error = error;
    if (range == consuming_) ready_.notify_one();
  }

  void consume(size_t range) {
    std::lock_guard lock(lock_);
    consuming_ = range;
    room_.notify_all();
  }

  // The range's next batch; nullopt once the range is done and drained.
  std::optional<Batch> pop(size_t range) {
    std::unique_lock lock(lock_);
    RangeState& r = ranges_[range];
    ready_.wait(lock, [&] { return !r.batches.empty() || r.done; });
    if (r.batches.empty()) return std::nullopt;
    Batch b = std::move(r.batches.front());
    r.batches.pop_front();
    held_ -= b.bytes;
    // Waiting readers are woken once there is room for a few batches, not
    // at every batch taken.
    if (waiting_ > 0 && (held_ <= budget_ / 2 || r.batches.size() <= queued_ / 2))
      room_.notify_all();
    return b;
  }

  const RangeState& state(size_t range) {
    std::lock_guard lock(lock_);
    return ranges_[range];
  }

  void cancel() {
    std::lock_guard lock(lock_);
    cancel_ = true;
    room_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable room_;
  std::condition_variable ready_;
  std::vector<RangeState> ranges_;
  size_t window_;
  size_t queued_;
  size_t budget_;
  size_t held_ = 0;     // bytes of the batches waiting
  size_t waiting_ = 0;  // readers waiting for room
  size_t next_ = 0;
  size_t consuming_ = 0;
  bool cancel_ = false;
};

// Joins the reading threads however the consumer leaves.
class Readers {
 public:
  explicit Readers(Pipeline& pipeline) : pipeline_(pipeline) {}
  ~Readers() {
    pipeline_.cancel();
    for (std::thread& t : threads_) t.join();
  }
  void start(std::function<void()> work) { threads_.emplace_back(std::move(work)); }

 private:
  Pipeline& pipeline_;
  std::vector<std::thread> threads_;
};

uint32_t chooseRangeBytes(uint64_t dataSize, uint32_t stride, const ParallelReadOptions& options) {
  uint64_t bytes = options.rangeBytes;
  // Small ranges: a range read ahead of the consumer must be held whole
  // until the consumer reaches it, and a range costs only a reposition and
  // one record read twice.
  if (bytes == 0)
    bytes = std::clamp<uint64_t>(dataSize / (uint64_t{options.threads} * 16), 16 * 1024, 64 * 1024);
  bytes = std::max<uint64_t>(bytes / stride, 1) * stride;
  return static_cast<uint32_t>(
      std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max() / 2 / stride * stride));
}

// How the table is shared out: `ranges` ranges of `rangeBytes` each (the
// last one unbounded), or one range, the whole table.
struct RangePlan {
  size_t ranges = 1;
  uint32_t rangeBytes = 0;
};

RangePlan planRanges(uint32_t stride, uint64_t dataSize, unsigned threads,
                     const ParallelReadOptions& options) {
  RangePlan plan;
  if (stride != 0 && threads > 1) {
    plan.rangeBytes = chooseRangeBytes(dataSize, stride, options);
    plan.ranges = static_cast<size_t>(
        std::max<uint64_t>((dataSize + plan.rangeBytes - 1) / plan.rangeBytes, 1));
    plan.ranges =
        std::min<size_t>(plan.ranges, std::numeric_limits<uint32_t>::max() / plan.rangeBytes);
  }
  return plan;
}

// Nothing to share out: the whole table on this thread.
ReadResult readOnThisThread(Document& first, BatchConsumer& consumer, Merger& merger,
                            const ParallelReadOptions& options) {
  std::unique_ptr<BatchBuilder> builder = consumer.makeBuilder();
  const Emit emit = [&](std::unique_ptr<RowBatch> rows, std::vector<uint32_t>&& ends, size_t) {
    return merger.take(*rows, ends);
  };
  const std::optional<RangeEnd> end = readRange(first, 0, 0, false, *builder, options, emit);
  return merger.result(end ? &*end : nullptr);
}

// What the reading threads share: they outlive the threads, which the
// Readers join before they go.
struct ReadingWork {
  const std::function<Document()>& open;
  Pipeline& pipeline;
  std::vector<std::unique_ptr<BatchBuilder>>& builders;  // one per thread
  const ParallelReadOptions& options;
  RangePlan plan;
};

// What reading thread `t` does: opens a document of its own unless it is
// handed one, then reads the ranges the pipeline gives it until none is
// left. A failure to open is the error of every range it takes.
void readRanges(const ReadingWork& work, size_t t, std::optional<Document> doc) {
  Pipeline& pipeline = work.pipeline;
  std::exception_ptr openError;
  if (!doc) {
    try {
      doc.emplace(work.open());
    } catch (...) {
      openError = std::current_exception();
    }
  }
  while (std::optional<size_t> i = pipeline.next()) {
    if (openError) {
      pipeline.finish(*i, std::nullopt, openError);
      continue;
    }
    const Emit emit = [&, range = *i](std::unique_ptr<RowBatch> rows, std::vector<uint32_t>&& ends,
                                      size_t bytes) {
      return pipeline.push(range, Batch{std::move(rows), std::move(ends), bytes});
    };
    const uint32_t from = static_cast<uint32_t>(*i * work.plan.rangeBytes);
    const bool bounded = *i + 1 < work.plan.ranges;
    try {
      const auto end = readRange(*doc, from, from + work.plan.rangeBytes, bounded,
                                 *work.builders[t], work.options, emit);
      pipeline.finish(*i, end, nullptr);
    } catch (...) {
      pipeline.finish(*i, std::nullopt, std::current_exception());
    }
  }
}

// Starts `workers` reading threads; the first one is handed `first`.
void startReaders(Readers& readers, const ReadingWork& work, size_t workers, Document& first) {
  for (size_t t = 0; t < workers; ++t) {
    std::optional<Document> doc;
    if (t == 0) doc.emplace(std::move(first));
    readers.start([&work, t, d = std::make_shared<std::optional<Document>>(std::move(doc))] {
      readRanges(work, t, std::move(*d));
    });
  }
}

// Hands the ranges' batches to the merger in table order. Returns how the
// table's read ended, or nullopt when the merger wanted no more; rethrows
// a range's error.
std::optional<RangeEnd> mergeRanges(Pipeline& pipeline, Merger& merger, size_t ranges) {
  for (size_t i = 0; i < ranges; ++i) {
    pipeline.consume(i);
    while (std::optional<Batch> b = pipeline.pop(i))
      if (!merger.take(*b->rows, b->ends)) return std::nullopt;
    const RangeState& state = pipeline.state(i);
    if (state.error) std::rethrow_exception(state.error);
    if (!state.end) break;  // cut short without an error: cannot happen
    if (!state.end->reachedNext) return state.end;
  }
  return std::nullopt;
}

// The ranges read by several threads at once, merged on this one.
ReadResult readOnThreads(const std::function<Document()>& open, Document& first,
                         BatchConsumer& consumer, Merger& merger, const RangePlan& plan,
                         unsigned threads, const ParallelReadOptions& options) {
  const size_t workers = std::min<size_t>(threads, plan.ranges);
  std::vector<std::unique_ptr<BatchBuilder>> builders;
  for (size_t t = 0; t < workers; ++t) builders.push_back(consumer.makeBuilder());
  Pipeline pipeline(plan.ranges, 4 * workers, std::max<size_t>(options.queuedBatches, 1),
                    options.queuedBytes);
  const ReadingWork work{open, pipeline, builders, options, plan};
  std::optional<RangeEnd> terminal;
  {
    Readers readers(pipeline);
    startReaders(readers, work, workers, first);
    terminal = mergeRanges(pipeline, merger, plan.ranges);
  }
  return merger.result(terminal ? &*terminal : nullptr);
}

}  // namespace

unsigned defaultReadThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  unsigned cores = 0;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<unsigned>(CPU_COUNT(&set));
  if (cores == 0) cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, kMaxDefaultReadThreads);
}

ReadResult readInParallel(const std::function<Document()>& open, BatchConsumer& consumer,
                          const ParallelReadOptions& options) {
  Document first = open();
  const unsigned threads = std::max(1u, options.threads);
  Merger merger(consumer, options.limit, first);
  if (options.limit && *options.limit == 0) return merger.result(nullptr);

  const RangePlan plan = planRanges(first.recordLength(), first.dataFileSize(), threads, options);
  if (plan.ranges <= 1) return readOnThisThread(first, consumer, merger, options);
  // Each range's document looks at the data file when its own read ends;
  // the table's read ends only when the last of them has.
  detail::DataFileProbe probe;
  probe.path = first.dataFileIdentity() ? first.dataPath() : std::string();
  probe.identity = first.dataFileIdentity();
  probe.size = first.dataFileSize();
  ReadResult r = readOnThreads(open, first, consumer, merger, plan, threads, options);
  if (r.complete()) detail::markChanged(r, probe);
  return r;
}

void OwnedRows::add(const Row& row) {
  if (firstValue_.empty()) firstValue_.push_back(0);
  for (const Value& v : row.values) {
    Value copy = v;
    textAt_.push_back(static_cast<uint32_t>(arena_.size()));
    if (v.type == Value::Type::String) {
      arena_.append(v.text);
      copy.text = std::string_view(nullptr, 0);
      copy.i32 = static_cast<int32_t>(v.text.size());
    }
    values_.push_back(copy);
  }
  firstValue_.push_back(static_cast<uint32_t>(values_.size()));
  positions_.push_back(row.position);
  ++count_;
}

void OwnedRows::clear() noexcept {
  count_ = 0;
  firstValue_.clear();
  values_.clear();
  textAt_.clear();
  positions_.clear();
  arena_.clear();
}

Row OwnedRows::row(size_t i, uint32_t index, std::vector<Value>& scratch) const {
  const uint32_t from = firstValue_[i];
  const uint32_t to = firstValue_[i + 1];
  scratch.assign(values_.begin() + from, values_.begin() + to);
  for (uint32_t k = from; k < to; ++k) {
    Value& v = scratch[k - from];
    if (v.type == Value::Type::String) {
      v.text = std::string_view(arena_.data() + textAt_[k], static_cast<size_t>(v.i32));
      v.i32 = 0;
    }
  }
  Row r;
  r.index = index;
  r.position = positions_[i];
  r.values = scratch;
  return r;
}

}  // namespace zuved
