// One table read on several threads: the data file is split into
// record-aligned ranges, which the reading threads take in turn, each with
// a document of its own; the rows of a range are built into batches on its
// reading thread, and the batches handed on in table order to one consumer
// on the calling thread. What the consumer sees, and the ReadResult, are
// those of one sequential read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuved/document.h"
#include "zuved/read_limits.h"
#include "zuved/value.h"

namespace zuved {

// The work done on a reading thread for rows, one batch at a time.
class RowBatch {
 public:
  virtual ~RowBatch() = default;
};

class BatchBuilder {
 public:
  virtual ~BatchBuilder() = default;
  // Adds a row to the batch in hand. Row::index and Row::position are the
  // range's own there, not the table's; the values are valid during the
  // call only. An exception fails the whole read.
  virtual void add(const Row& row) = 0;
  // Roughly the bytes the batch in hand holds, so that batches stay small.
  virtual size_t bytes() const = 0;
  // The batch in hand; the next add() begins a new one.
  virtual std::unique_ptr<RowBatch> take() = 0;
  // A batch of this builder's that the consumer is done with, handed back
  // on the reading thread, so that a batch to come can reuse what it holds
  // (its buffers) instead of allocating. By default it is dropped.
  virtual void recycle(std::unique_ptr<RowBatch> spent) { spent.reset(); }
};

// Where a consumed batch stands in the table.
struct BatchPlace {
  uint64_t firstIndex = 0;  // rows of the table before the batch's first row
  uint32_t endOffset = 0;   // data-file offset just past the last row taken
};

class BatchConsumer {
 public:
  virtual ~BatchConsumer() = default;
  // One builder per reading thread; called on the calling thread.
  virtual std::unique_ptr<BatchBuilder> makeBuilder() = 0;
  // The first `rows` rows of `batch` (all of them, unless the limit cuts
  // the batch short), in table order, on the calling thread. An exception
  // ends the read and is passed on.
  virtual void consume(RowBatch& batch, size_t rows, const BatchPlace& place) = 0;
};

// A range's rows are one batch unless they pass batchRows or batchBytes.
// What is held at once is bounded by the threads' rings, each of
// queuedBatches batches, together of about readAheadBytes of data: the
// ranges are cut smaller as the threads grow, so memory stays the same.
struct ParallelReadOptions {
  unsigned threads = 1;           // reading threads
  std::optional<uint64_t> limit;  // stop after this many rows
  // The part of the table read: the records that begin at `from` or later
  // (a record's offset, as a reading position gives it) and before `to`
  // (to the end of the data without it). `rowsBefore` live records come
  // before `from`, so that the result counts them as one read of the table
  // from its first record would.
  uint32_t from = 0;
  std::optional<uint32_t> to;
  uint64_t rowsBefore = 0;
  // For a consumer that keeps every batch (a frame's columns by part):
  // each range is one batch, and the ranges are a few per thread (at least
  // kFewestRangeRecords records) unless rangeBytes says otherwise.
  bool wholeRanges = false;
  // The database every document that `open` gives must be
  // (Document::requireSame); null: the one the first of them is.
  const DatabaseIdentity* identity = nullptr;
  uint32_t rangeBytes = 0;                         // 0: readAheadBytes shared out
  size_t readAheadBytes = kDefaultReadAheadBytes;  // of data, in all the rings together
  size_t batchRows = kDefaultBatchRows;            // a batch is cut at this many rows
  size_t batchBytes = kDefaultBatchBytes;          //   or at this many bytes
  size_t queuedBatches = kDefaultQueuedBatches;    // batches waiting, per reading thread
};

// The threads a read uses by default: the cores this process may run on.
unsigned defaultReadThreads();

// One range of record slots of a data file: the records that begin at
// `from` or later and before `to` (to the end without it).
struct RecordRange {
  uint32_t from = 0;
  std::optional<uint32_t> to;
  bool operator==(const RecordRange&) const = default;
};

// A data file of `dataSize` bytes cut where records begin into ranges of
// about `bytesPerRange` bytes each (the nearest whole number of them, at
// least one), the last one to the end; one range when the records have no
// one length. Ranges begin only where a reading position can be.
std::vector<RecordRange> cutRanges(uint32_t recordLength, uint64_t dataSize,
                                   uint64_t bytesPerRange);

// The bytes of each range that a read by `options` cuts a data file of
// `dataSize` bytes into (records of `recordLength`), for a consumer that
// makes room for a range's rows; 0 when it reads it as one range.
uint32_t plannedRangeBytes(uint32_t recordLength, uint64_t dataSize,
                           const ParallelReadOptions& options);

// The table of the document that `open` gives, read from options.from
// on. `open` is called once per reading thread, from that thread; every
// call must give a document of the same database that shares nothing
// unguarded with the others (a database in memory needs a service per
// document). A document of another database (one changed since the first
// open, or since options.identity was taken) fails the read with the
// Error of Document::requireSame.
ReadResult readInParallel(const std::function<Document()>& open, BatchConsumer& consumer,
                          const ParallelReadOptions& options);

// Rows copied out of the filter's buffers, for a consumer that needs whole
// rows rather than work done on them.
class OwnedRows {
 public:
  void add(const Row& row);
  size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  size_t bytes() const noexcept {
    return arena_.size() + values_.size() * (sizeof(Value) + sizeof(uint32_t)) +
           positions_.size() * 2 * sizeof(uint32_t);
  }
  void clear() noexcept;
  // Row `i` with its values in `scratch`; valid until `scratch` changes.
  Row row(size_t i, uint32_t index, std::vector<Value>& scratch) const;

 private:
  size_t count_ = 0;
  std::vector<uint32_t> firstValue_;  // per row, into values_; one more at the end
  std::vector<Value> values_;         // strings without their text
  std::vector<uint32_t> textAt_;      // per value, into arena_
  std::vector<uint32_t> positions_;
  std::string arena_;
};

}  // namespace zuved
