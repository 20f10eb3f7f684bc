// Collects the records of a document column by column, in plain C++
// buffers, so that reading needs neither the interpreter nor its lock:
// rows are built into batches on the reading threads and the batches
// joined in table order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zuved/code_page.h"
#include "zuved/column_batches.h"
#include "zuved/document.h"
#include "zuved/parallel_read.h"
#include "zuved/unmapped_bytes.h"

namespace zuved::python {

// What a column becomes in Python, and the batches the reading threads
// build it in: the host library's (a Text column becomes str objects, a
// Choice a categorical, a Date datetime64[ns], a Time datetime.time).
using FrameKind = zuved::ColumnKind;
using zuved::ColumnData;
using zuved::ColumnPlan;
using zuved::kNoDate;
using zuved::kNoValue;
using zuved::planColumns;
using zuved::selectColumns;

inline const char* frameKindName(FrameKind kind) noexcept { return zuved::columnKindName(kind); }

// Builds the frame: the consumer of a parallel read, and through
// SequentialFill of a document's own read.
class FrameBuilder final : public zuved::BatchConsumer {
 public:
  FrameBuilder(std::vector<ColumnPlan> plan, const zuved::CodePage& codePage);

  // Room for `rows` rows, so that the columns never move while they grow;
  // memory not written to costs nothing.
  void reserve(uint64_t rows);

  std::unique_ptr<zuved::BatchBuilder> makeBuilder() override;
  void consume(zuved::RowBatch& batch, size_t rows, const zuved::BatchPlace& place) override;

  uint64_t rows() const noexcept { return rows_; }
  const std::vector<ColumnPlan>& plan() const noexcept { return plan_; }
  std::vector<ColumnData>& columns() noexcept { return columns_; }
  // Dates that are not calendar dates, and times that are not times of
  // the day.
  uint64_t invalidDates() const noexcept { return invalid_; }
  uint64_t invalidTimes() const noexcept { return invalidTimes_; }
  // Bytes the code page has no character for (they became U+FFFD).
  const zuved::UnmappedBytes& unmapped() const noexcept { return unmapped_; }

 private:
  std::vector<ColumnPlan> plan_;
  const zuved::CodePage& codePage_;
  std::vector<ColumnData> columns_;
  uint64_t rows_ = 0;
  uint64_t invalid_ = 0;
  uint64_t invalidTimes_ = 0;
  zuved::UnmappedBytes unmapped_{codePage_};
};

// The rows of one range of the table, column by column, as the thread that
// read them built them; a frame is its ranges in table order.
struct FramePart {
  std::vector<ColumnData> columns;
  uint64_t rows = 0;
  uint64_t invalid = 0;       // dates that are no calendar dates
  uint64_t invalidTimes = 0;  // times that are no times of the day
  // Bytes without a character in the code page, when they are counted.
  std::optional<zuved::UnmappedBytes> unmapped;
  uint64_t unmappedCount = 0;
  // Text columns: per row, the row of this part whose str it takes (its
  // own where it makes one), so that rows with one text share one object.
  std::vector<std::vector<uint32_t>> sharing;
};

// Builds the rows of one range into a part, in one go.
class PartFiller {
 public:
  // `rows`: room for as many, so that the columns do not move as they grow.
  PartFiller(const std::vector<ColumnPlan>& plan, const zuved::CodePage& codePage, uint64_t rows);
  ~PartFiller();
  void add(const zuved::Row& row);
  // The rows added so far; the next add() begins a new part.
  FramePart take();
  // Room in the part in hand for `rows` rows.
  void reserve(uint64_t rows);

 private:
  std::unique_ptr<zuved::BatchBuilder> filler_;
};

// A document's own read into a frame, from wherever the document stands,
// up to `limit` rows.
class SequentialFill final : public zuved::RowSink {
 public:
  SequentialFill(FrameBuilder& frame, std::optional<uint64_t> limit);
  bool row(const zuved::Row& row) override;
  // Hands the rows in hand to the frame; call once the read has ended.
  void finish();

 private:
  FrameBuilder& frame_;
  std::unique_ptr<zuved::BatchBuilder> builder_;
  std::optional<uint64_t> limit_;
  uint64_t rows_ = 0;   // taken from the document
  size_t pending_ = 0;  // of them, in the batch in hand
};

}  // namespace zuved::python
