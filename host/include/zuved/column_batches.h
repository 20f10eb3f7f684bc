// column_batches.h - the records of a read built column by column, in
// plain C++ buffers, on the reading threads: what each column becomes (by
// its role), and the batches of typed columns that a front end (the Python
// package, the R package) makes its own objects from on its own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zuved/code_page.h"
#include "zuved/parallel_read.h"
#include "zuved/unmapped_bytes.h"
#include "zuved/value.h"

namespace zuved {

// What a column becomes in a front end's frame.
enum class ColumnKind : uint8_t {
  Integer,  // nullable 32-bit integers
  Float,    // a double: the number's one value
  Text,     // texts and digit strings as displayed
  Choice,   // a category of the field's choice texts
  Date,     // a calendar day
  Time,     // a time of the day
  Empty,    // a value kind the filter does not document: every value null
};

// "integer", "float", "text", "choice", "date", "time", "empty".
const char* columnKindName(ColumnKind kind) noexcept;

struct ColumnPlan {
  size_t source = 0;  // index among the document's columns
  std::string name;   // UTF-8, unique
  ColumnKind kind = ColumnKind::Empty;
  // Choice: the field's choice texts in UTF-8, in their order, each once
  // (two texts may read alike), and the code of each.
  std::vector<std::string> categories;
  std::unordered_map<std::string, int32_t> codeOf;
};

// What each column becomes, from its role; dates and times stay text
// unless `typedDates`.
std::vector<ColumnPlan> planColumns(const std::vector<Column>& columns, const CodePage& codePage,
                                    bool typedDates);

// Only the columns named in `wanted`, in that order: a name matches
// exactly, else ignoring ASCII case. Throws std::invalid_argument naming a
// column that is absent or named twice.
std::vector<ColumnPlan> selectColumns(const std::vector<ColumnPlan>& all,
                                      const std::vector<std::string>& wanted);

inline constexpr int64_t kNoDate = INT64_MIN;  // no date
inline constexpr int32_t kNoValue = -1;        // null time or choice

struct ColumnData {
  ColumnKind kind = ColumnKind::Empty;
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

// Room for `rows` more rows in each column, so that they never move while
// they grow; memory not written to costs nothing.
void reserveColumns(std::vector<ColumnData>& columns, uint64_t rows);

// The rows of one batch, column by column; a choice code past the plan's
// categories stands for one of the batch's own extras.
struct ColumnBatch final : RowBatch {
  std::vector<ColumnData> columns;
  size_t rows = 0;
  size_t textBytes = 0;
  std::vector<uint32_t> invalidRows;      // per date that is no calendar date, its row
  std::vector<uint32_t> invalidTimeRows;  // per time that is no time of the day, its row
  // Bytes without a character in the code page, by row within the batch,
  // and per row the count up to and with it.
  std::optional<UnmappedBytes> unmapped;
  std::vector<uint64_t> unmappedUpTo;
};

// Builds a reading thread's rows into ColumnBatch batches.
class ColumnBatchBuilder final : public BatchBuilder {
 public:
  ColumnBatchBuilder(const std::vector<ColumnPlan>& plan, const CodePage& codePage);
  void add(const Row& row) override;
  size_t bytes() const override;
  std::unique_ptr<RowBatch> take() override;
  // Room in the batch in hand for `rows` rows.
  void reserve(uint64_t rows);

 private:
  void fresh();
  void put(const ColumnPlan& plan, ColumnData& c, const Value& v);

  const std::vector<ColumnPlan>& plan_;
  const CodePage& codePage_;
  size_t rowBytes_ = 0;
  std::unique_ptr<ColumnBatch> batch_;
  std::string scratch_;
};

}  // namespace zuved
