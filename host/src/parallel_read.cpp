// One table read by several documents at once, merged back into the order
// and the result of one sequential read.
//
// The reading threads take the ranges in turn from one counter and hand
// each range's batches on through a ring of their own. The consumer takes
// the ranges in table order, each from the ring of the thread that took
// it: a thread's ranges go into its ring in the order they are consumed,
// so the range being consumed is always at the front of its ring, and
// nothing waits on anything but the range being consumed. No side takes a
// lock; a side sleeps only on an empty or a full ring, and is woken once.
#include "zuved/parallel_read.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <thread>

#include "doorbell.h"
#include "handoff_ring.h"
#include "read_ending.h"
#include "zuved/read_limits.h"

namespace zuved {
namespace {

using detail::Handoff;
using detail::RangeEnd;

// The ranges, the threads' rings and the consumer's doorbell.
class Pipeline {
 public:
  Pipeline(size_t ranges, size_t readers, size_t queued) : ranges_(ranges) {
    owners_ = std::make_unique<std::atomic<uint32_t>[]>(ranges);
    for (size_t i = 0; i < ranges; ++i) owners_[i].store(kNoOwner, std::memory_order_relaxed);
    for (size_t t = 0; t < readers; ++t)
      rings_.push_back(std::make_unique<detail::HandoffRing>(queued, bell_, cancelled_));
  }

  // The reading thread `reader`: the next range to read, or nullopt.
  std::optional<size_t> claim(size_t reader) {
    if (cancelled()) return std::nullopt;
    const size_t range = next_.fetch_add(1, std::memory_order_relaxed);
    if (range >= ranges_) return std::nullopt;
    owners_[range].store(static_cast<uint32_t>(reader), std::memory_order_seq_cst);
    return range;
  }
  bool push(size_t reader, Handoff& h) { return rings_[reader]->push(h); }
  bool cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

  // The consumer: the first of what is handed on for `range`, once there.
  Handoff& front(size_t range) {
    bell_.waitUntil([&] {
      const uint32_t owner = owners_[range].load(std::memory_order_seq_cst);
      return owner != kNoOwner && rings_[owner]->filled();
    });
    return rings_[owners_[range].load(std::memory_order_relaxed)]->front();
  }
  void pop(size_t range) { rings_[owners_[range].load(std::memory_order_relaxed)]->pop(); }

  void cancel() noexcept {
    cancelled_.store(true, std::memory_order_seq_cst);
    for (auto& ring : rings_) ring->wake();
  }

 private:
  static constexpr uint32_t kNoOwner = std::numeric_limits<uint32_t>::max();
  size_t ranges_;
  std::unique_ptr<std::atomic<uint32_t>[]> owners_;  // per range, the thread that took it
  std::atomic<size_t> next_{0};
  std::atomic<bool> cancelled_{false};
  detail::Doorbell bell_;  // the consumer sleeps here
  std::vector<std::unique_ptr<detail::HandoffRing>> rings_;
};

// Hands a reading thread's batches on, and gives the builder back the
// spent batches that come back from the ring.
class Courier {
 public:
  Courier(Pipeline* pipeline, size_t reader, BatchBuilder& builder)
      : pipeline_(pipeline), reader_(reader), builder_(builder) {}

  // The rows of `ends` (the batch in hand) as what range `range` hands on
  // next; `ends` is left empty. False once the read is cancelled.
  bool send(size_t range, std::vector<uint32_t>& ends, bool last, std::optional<RangeEnd> end,
            std::exception_ptr error) {
    spare_.range = range;
    spare_.rows = ends.empty() ? nullptr : builder_.take();
    spare_.ends.swap(ends);
    ends.clear();
    spare_.last = last;
    spare_.end = std::move(end);
    spare_.error = std::move(error);
    if (!pipeline_->push(reader_, spare_)) return false;
    // spare_ now holds what the slot held before.
    if (spare_.rows) builder_.recycle(std::move(spare_.rows));
    spare_.rows.reset();
    spare_.end.reset();
    spare_.error = nullptr;
    return true;
  }

  bool cancelled() const noexcept { return pipeline_->cancelled(); }

 private:
  Pipeline* pipeline_;
  size_t reader_;
  BatchBuilder& builder_;
  Handoff spare_;
};

// Takes the rows of one range, [from, to), into batches. A record belongs
// to the range when it ends at `to` or before; ranges begin at multiples of
// the record length, so that is when it begins before `to`. The reading
// position after a delivered record is just past it, so the record's place
// is known while its row is in hand.
class RangeSink final : public RowSink {
 public:
  RangeSink(Document& doc, size_t range, uint32_t to, bool bounded, BatchBuilder& builder,
            Courier& courier, const ParallelReadOptions& options)
      : doc_(doc),
        range_(range),
        to_(to),
        bounded_(bounded),
        builder_(builder),
        courier_(courier),
        options_(options) {}

  bool row(const Row& row) override {
    const uint32_t end = doc_.position().recordPos;
    if (bounded_ && end > to_) {
      reachedNext_ = true;
      return false;
    }
    builder_.add(row);
    ends_.push_back(end);
    if (!options_.wholeRanges &&
        (ends_.size() >= options_.batchRows || builder_.bytes() >= options_.batchBytes))
      return send(false, std::nullopt);
    return !courier_.cancelled();
  }

  // Hands the batch in hand on; with `last`, as the range's end. False
  // when no more is wanted.
  bool send(bool last, std::optional<RangeEnd> end) {
    if (!courier_.send(range_, ends_, last, std::move(end), nullptr)) stopped_ = true;
    return !stopped_;
  }

  bool reachedNext() const { return reachedNext_; }
  bool stopped() const { return stopped_; }

 private:
  Document& doc_;
  size_t range_;
  uint32_t to_;
  bool bounded_;
  BatchBuilder& builder_;
  Courier& courier_;
  const ParallelReadOptions& options_;
  std::vector<uint32_t> ends_;
  bool reachedNext_ = false;
  bool stopped_ = false;
};

// Reads range `range`, [from, to) (to unbounded for the last range), and
// hands its rows on with how it ended. False when no more is wanted.
bool readRange(Document& doc, size_t range, uint32_t from, uint32_t to, bool bounded,
               BatchBuilder& builder, Courier& courier, const ParallelReadOptions& options) {
  doc.setPosition(ZuvedPosition{from, 0});
  RangeSink sink(doc, range, to, bounded, builder, courier, options);
  const ReadResult r = doc.read(sink);
  if (sink.stopped() || courier.cancelled()) return false;
  RangeEnd end;
  if (sink.reachedNext()) {
    end.reachedNext = true;
  } else {
    end.read = r;
  }
  return sink.send(true, end);
}

// Hands batches to the consumer in table order and applies the limit.
class Merger {
 public:
  Merger(BatchConsumer& consumer, const ParallelReadOptions& options, const Document& first)
      : consumer_(consumer),
        limit_(options.limit),
        rowsBefore_(options.rowsBefore),
        lastEnd_(options.from),
        recordLength_(first.recordLength()),
        dataSize_(first.dataFileSize()) {}

  // False once the limit is reached.
  bool take(RowBatch& batch, const std::vector<uint32_t>& ends) {
    size_t n = ends.size();
    if (limit_) n = static_cast<size_t>(std::min<uint64_t>(n, *limit_ - rows_));
    if (n > 0) {
      consumer_.consume(batch, n, BatchPlace{rowsBefore_ + rows_, ends[n - 1]});
      rows_ += n;
      lastEnd_ = ends[n - 1];
    }
    if (limit_ && rows_ >= *limit_) full_ = true;
    return !full_;
  }

  // How the read ended: `end` as the range that ended it says, or,
  // without one, stopped (by the limit, or at the end of the part read).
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
    r.recordCount = static_cast<uint32_t>(rowsBefore_ + rows_);
    return r;
  }

 private:
  BatchConsumer& consumer_;
  std::optional<uint64_t> limit_;
  uint64_t rowsBefore_;
  uint64_t rows_ = 0;
  uint32_t lastEnd_;
  bool full_ = false;
  uint32_t recordLength_;
  uint64_t dataSize_;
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

// How the part read is shared out: `ranges` ranges of `rangeBytes` each
// from `from` on, the last one to `to` (unbounded without); or one range,
// the whole part.
struct RangePlan {
  uint32_t from = 0;
  std::optional<uint32_t> to;
  size_t ranges = 1;
  uint32_t rangeBytes = 0;

  uint32_t start(size_t i) const { return static_cast<uint32_t>(from + uint64_t{i} * rangeBytes); }
  bool bounded(size_t i) const { return i + 1 < ranges || to.has_value(); }
  uint32_t end(size_t i) const { return i + 1 < ranges ? start(i + 1) : to.value_or(0); }
};

// Ranges small enough that the rings together hold about the read-ahead,
// whatever the threads; large enough that a range's reposition and the one
// record read twice at its end cost little. Whole ranges (kept by the
// consumer) a few per thread, so that a thread held up elsewhere holds up
// little.
uint64_t chooseRangeBytes(uint32_t stride, uint64_t bytes, unsigned threads,
                          const ParallelReadOptions& options) {
  if (options.rangeBytes != 0) return options.rangeBytes;
  if (options.wholeRanges) {
    const uint64_t slots = (bytes + stride - 1) / stride;
    return std::max<uint64_t>(kFewestRangeRecords, (slots + 4 * threads - 1) / (4 * threads)) *
           stride;
  }
  return std::clamp<uint64_t>(
      options.readAheadBytes / (uint64_t{threads} * std::max<size_t>(options.queuedBatches, 1)),
      16 * 1024, 256 * 1024);
}

RangePlan planRanges(uint32_t stride, uint64_t dataSize, unsigned threads,
                     const ParallelReadOptions& options) {
  RangePlan plan;
  plan.from = options.from;
  plan.to = options.to;
  const uint64_t end = std::min<uint64_t>(options.to.value_or(UINT64_MAX), dataSize);
  if (stride == 0 || threads <= 1 || end <= options.from) return plan;
  // Ranges begin at reading positions: within 32 bits, and (the records
  // past the limit being unreadable) not beyond it.
  const uint64_t reach = std::min<uint64_t>(end, kReadablePositionLimit);
  if (reach <= options.from) return plan;
  uint64_t bytes = chooseRangeBytes(stride, reach - options.from, threads, options);
  bytes = std::max<uint64_t>(bytes / stride, 1) * stride;
  bytes = std::min<uint64_t>(bytes, kReadablePositionLimit / stride * stride);
  plan.rangeBytes = static_cast<uint32_t>(bytes);
  plan.ranges =
      static_cast<size_t>(std::max<uint64_t>((reach - options.from + bytes - 1) / bytes, 1));
  return plan;
}

// Nothing to share out: the whole table on this thread, each batch handed
// straight to the merger.
class DirectSink final : public RowSink {
 public:
  DirectSink(BatchBuilder& builder, Merger& merger, const Document& doc,
             const ParallelReadOptions& options)
      : builder_(builder), merger_(merger), doc_(doc), options_(options) {}
  bool row(const Row& row) override {
    const uint32_t end = doc_.position().recordPos;
    if (options_.to && end > *options_.to) {
      reachedNext_ = true;
      return false;
    }
    builder_.add(row);
    ends_.push_back(end);
    if (!options_.wholeRanges &&
        (ends_.size() >= options_.batchRows || builder_.bytes() >= options_.batchBytes))
      return flush();
    return true;
  }
  bool reachedNext() const { return reachedNext_; }
  bool flush() {
    if (ends_.empty()) return !stopped_;
    std::unique_ptr<RowBatch> batch = builder_.take();
    if (!merger_.take(*batch, ends_)) stopped_ = true;
    builder_.recycle(std::move(batch));
    ends_.clear();
    return !stopped_;
  }
  bool stopped() const { return stopped_; }

 private:
  BatchBuilder& builder_;
  Merger& merger_;
  const Document& doc_;
  const ParallelReadOptions& options_;
  std::vector<uint32_t> ends_;
  bool stopped_ = false;
  bool reachedNext_ = false;
};

ReadResult readOnThisThread(Document& first, BatchConsumer& consumer, Merger& merger,
                            const ParallelReadOptions& options) {
  std::unique_ptr<BatchBuilder> builder = consumer.makeBuilder();
  first.setPosition(ZuvedPosition{options.from, 0});
  DirectSink sink(*builder, merger, first, options);
  RangeEnd end;
  end.read = first.read(sink);
  if (sink.stopped() || !sink.flush() || sink.reachedNext()) return merger.result(nullptr);
  return merger.result(&end);
}

// The first reading thread's open that found another database: it fails
// the whole read once the threads are joined, whichever ranges it would
// have taken (the others may have read them all).
class ChangedDatabase {
 public:
  void offer(std::exception_ptr error) noexcept {
    if (!offered_.exchange(true, std::memory_order_acq_rel)) error_ = std::move(error);
  }
  // After the threads are joined.
  void rethrow() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::atomic<bool> offered_{false};
  std::exception_ptr error_;
};

// What the reading threads share: they outlive the threads, which the
// Readers join before they go.
struct ReadingWork {
  const std::function<Document()>& open;
  Pipeline& pipeline;
  std::vector<std::unique_ptr<BatchBuilder>>& builders;  // one per thread
  const ParallelReadOptions& options;
  RangePlan plan;
  ChangedDatabase& changed;
};

// What reading thread `t` does: opens a document of its own unless it is
// handed one, then reads the ranges it takes until none is left. A failure
// to open is the error of every range it takes.
void readRanges(const ReadingWork& work, size_t t, std::optional<Document> doc) {
  Pipeline& pipeline = work.pipeline;
  BatchBuilder& builder = *work.builders[t];
  Courier courier(&pipeline, t, builder);
  std::exception_ptr openError;
  if (!doc) {
    try {
      doc.emplace(work.open());
    } catch (const Error& err) {
      openError = std::current_exception();
      if (err.code() == ErrorCode::DatabaseChanged) work.changed.offer(openError);
    } catch (...) {
      openError = std::current_exception();
    }
  }
  std::vector<uint32_t> none;
  while (std::optional<size_t> i = pipeline.claim(t)) {
    std::exception_ptr error = openError;
    if (!error) {
      try {
        if (!readRange(*doc, *i, work.plan.start(*i), work.plan.end(*i), work.plan.bounded(*i),
                       builder, courier, work.options))
          return;
        continue;
      } catch (...) {
        error = std::current_exception();
      }
    }
    // The rows of a failed range that are still in hand are never consumed.
    if (!courier.send(*i, none, true, std::nullopt, error)) return;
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
    for (;;) {
      Handoff& h = pipeline.front(i);
      if (!h.ends.empty() && !merger.take(*h.rows, h.ends)) return std::nullopt;
      if (!h.last) {
        pipeline.pop(i);
        continue;
      }
      const std::exception_ptr error = h.error;
      const std::optional<RangeEnd> end = h.end;
      pipeline.pop(i);
      if (error) std::rethrow_exception(error);
      if (!end) return std::nullopt;  // cut short without an error: cannot happen
      if (!end->reachedNext) return end;
      break;
    }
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
  Pipeline pipeline(plan.ranges, workers, std::max<size_t>(options.queuedBatches, 1));
  ChangedDatabase changed;
  const ReadingWork work{open, pipeline, builders, options, plan, changed};
  std::optional<RangeEnd> terminal;
  std::exception_ptr failure;  // a range's, or the consumer's
  {
    Readers readers(pipeline);
    startReaders(readers, work, workers, first);
    try {
      terminal = mergeRanges(pipeline, merger, plan.ranges);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // Every thread has opened by now: a changed database is what the read
  // is told by, whatever else ended it.
  changed.rethrow();
  if (failure) std::rethrow_exception(failure);
  return merger.result(terminal ? &*terminal : nullptr);
}

}  // namespace

unsigned defaultReadThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  unsigned cores = 0;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<unsigned>(CPU_COUNT(&set));
  if (cores == 0) cores = std::thread::hardware_concurrency();
  return std::max(cores, 1u);
}

std::vector<RecordRange> cutRanges(uint32_t recordLength, uint64_t dataSize,
                                   uint64_t bytesPerRange) {
  std::vector<RecordRange> out;
  const uint64_t reach = std::min<uint64_t>(dataSize, kReadablePositionLimit);
  if (recordLength == 0 || bytesPerRange == 0 || reach == 0) return {RecordRange{}};
  const uint64_t slots = (reach + recordLength - 1) / recordLength;
  const uint64_t wanted = (reach + bytesPerRange / 2) / bytesPerRange;  // the nearest count
  const uint64_t count = std::clamp<uint64_t>(wanted, 1, slots);
  const uint64_t per = (slots + count - 1) / count;
  for (uint64_t k = 0; k * per < slots; ++k) {
    RecordRange r;
    r.from = static_cast<uint32_t>(k * per * recordLength);
    if ((k + 1) * per < slots) r.to = static_cast<uint32_t>((k + 1) * per * recordLength);
    out.push_back(r);
  }
  return out;
}

uint32_t plannedRangeBytes(uint32_t recordLength, uint64_t dataSize,
                           const ParallelReadOptions& options) {
  const RangePlan plan = planRanges(recordLength, dataSize, std::max(1u, options.threads), options);
  return plan.ranges > 1 ? plan.rangeBytes : 0;
}

ReadResult readInParallel(const std::function<Document()>& open, BatchConsumer& consumer,
                          const ParallelReadOptions& options) {
  Document first = open();
  if (options.identity != nullptr) first.requireSame(*options.identity);
  // Every later open is the database the first one was.
  const DatabaseIdentity expected = options.identity ? *options.identity : first.identity();
  const std::function<Document()> openSame = [&] {
    Document doc = open();
    doc.requireSame(expected);
    return doc;
  };
  const unsigned threads = std::max(1u, options.threads);
  Merger merger(consumer, options, first);
  if (options.limit && *options.limit == 0) return merger.result(nullptr);

  const RangePlan plan = planRanges(first.recordLength(), first.dataFileSize(), threads, options);
  if (plan.ranges <= 1) return readOnThisThread(first, consumer, merger, options);
  // Each range's document looks at the data file when its own read ends;
  // the table's read ends only when the last of them has.
  detail::DataFileProbe probe;
  probe.path = first.dataFileIdentity() ? first.dataPath() : std::string();
  probe.identity = first.dataFileIdentity();
  probe.size = first.dataFileSize();
  ReadResult r = readOnThreads(openSame, first, consumer, merger, plan, threads, options);
  if (r.complete()) detail::markChanged(r, probe);
  return r;
}

}  // namespace zuved
