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
#include "zuved/document.h"
#include "zuved/parallel_read.h"
#include "zuved/unmapped_bytes.h"

namespace zuved::python {

// What a column becomes in Python.
enum class FrameKind : uint8_t {
  Integer,  // nullable 32-bit integers
  Float,    // float64, the full stored value
  Text,     // str, text and digit strings as displayed
  Choice,   // categorical over the field's choice texts
  Date,     // datetime64[ns]
  Time,     // datetime.time
  Empty,    // a value kind the filter does not document: every value null
};

const char* frameKindName(FrameKind kind) noexcept;

struct ColumnPlan {
  size_t source = 0;  // index among the document's columns
  std::string name;   // UTF-8, unique
  FrameKind kind = FrameKind::Empty;
  // Choice: the field's choice texts in UTF-8, in their order, each once
  // (two texts may read alike), and the code of each.
  std::vector<std::string> categories;
  std::unordered_map<std::string, int32_t> codeOf;
};

// What each column becomes, from its role; dates and times stay text
// unless `isoDates`.
std::vector<ColumnPlan> planColumns(const std::vector<zuved::Column>& columns,
                                    const zuved::CodePage& codePage, bool isoDates);

// Only the columns named in `wanted`, in that order: a name matches
// exactly, else ignoring ASCII case. Throws std::invalid_argument naming a
// column that is absent or named twice.
std::vector<ColumnPlan> selectColumns(const std::vector<ColumnPlan>& all,
                                      const std::vector<std::string>& wanted);

inline constexpr int64_t kNoDate = INT64_MIN;  // NaT
inline constexpr int32_t kNoValue = -1;        // null time or choice

struct ColumnData {
  FrameKind kind = FrameKind::Empty;
  std::vector<int32_t> ints;     // Integer; Time: seconds of the day; Choice: code
  std::vector<uint8_t> missing;  // Integer, Text, Empty: 1 where null
  std::vector<double> floats;    // Float
  std::vector<int64_t> dates;    // Date: days since 1970-01-01, or kNoDate
  std::string text;              // Text: the values one after another
  std::vector<uint64_t> ends;    // Text: where each value ends in `text`, after a 0
  // Choice: texts met that are not among the plan's categories, in the
  // order first met; their codes follow the plan's.
  std::vector<std::string> extras;
  std::unordered_map<std::string, int32_t> extraCode;
};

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
