// Collects the records of a document column by column, in plain C++
// buffers, so that reading needs neither the interpreter nor its lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "code_page.h"
#include "definition_fields.h"
#include "iso_date.h"
#include "zuved/document.h"

namespace zuved::python {

// What a column becomes in Python.
enum class ColumnRole : uint8_t {
  Integer,  // nullable 32-bit integers
  Float,    // float64, the full stored value
  Text,     // str, text and digit strings as displayed
  Choice,   // categorical over the texts
  Date,     // datetime64[ns]
  Time,     // datetime.time
  Empty,    // a value kind the filter does not document: every value null
};

const char *roleName(ColumnRole role) noexcept;

struct ColumnPlan {
  size_t source = 0;  // index among the document's columns
  std::string name;   // UTF-8, unique
  ColumnRole role = ColumnRole::Empty;
};

// The role of each column: from its value kind, and for string columns
// from the field's type in the definition file (when `fields` has it).
// Dates stay text unless `isoDates`.
std::vector<ColumnPlan> planColumns(const std::vector<zuved::Column> &columns,
                                    const std::vector<FieldLayout> &fields,
                                    const cli::CodePage &codePage, bool isoDates);

// Only the columns named in `wanted`, in that order: a name matches
// exactly, else ignoring ASCII case. Throws std::invalid_argument naming a
// column that is absent.
std::vector<ColumnPlan> selectColumns(const std::vector<ColumnPlan> &all,
                                      const std::vector<std::string> &wanted);

inline constexpr int64_t kNoDate = INT64_MIN;  // NaT
inline constexpr int32_t kNoValue = -1;        // null time or choice
inline constexpr int32_t kNotATime = -2;

struct ColumnData {
  ColumnPlan plan;
  std::vector<int32_t> ints;       // Integer; Time: seconds of the day; Choice: code
  std::vector<uint8_t> missing;    // Integer, Text: 1 where null
  std::vector<double> floats;      // Float
  std::vector<int64_t> dates;      // Date: days since 1970-01-01, or kNoDate
  std::string text;                // Text: the values one after another
  std::vector<uint64_t> ends;      // Text: where each value ends in `text`
  std::vector<std::string> categories;  // Choice: UTF-8, in the order first seen
  std::unordered_map<std::string, int32_t> codeOf;  // Choice: text to code
  uint64_t invalid = 0;            // Date, Time: values that are not a date or time
  // What the last row added beyond its values, so that it can be taken back.
  bool lastAddedCategory = false;
  bool lastInvalid = false;

  void dropLast();
  // Appends the rows of `other`, a column of the same plan, and empties it.
  void absorb(ColumnData &other);
};

class FrameBuilder final : public zuved::RowSink {
 public:
  FrameBuilder(std::vector<ColumnPlan> plan, const cli::CodePage &codePage,
               cli::IsoDateRule dateRule, std::optional<uint64_t> limit);

  bool row(const zuved::Row &row) override;

  // Keeps only the records that begin before `end` (records are
  // `recordLength` bytes from offset 0), and stops at the first record
  // whose scan begins there; reachedEnd() tells whether one did.
  void endAt(uint32_t end, uint32_t recordLength);
  bool reachedEnd() const noexcept { return reachedEnd_; }
  // Appends the rows of a builder of the same columns.
  void absorb(FrameBuilder &other);

  uint64_t rows() const noexcept { return rows_; }
  std::vector<ColumnData> &columns() noexcept { return columns_; }
  uint64_t invalidDates() const noexcept;

 private:
  void add(ColumnData &c, const zuved::Value &v);
  const cli::CodePage &codePage_;
  cli::IsoDateRule dateRule_;
  std::optional<uint64_t> limit_;
  std::vector<ColumnData> columns_;
  uint64_t rows_ = 0;
  std::string scratch_;
  std::optional<uint32_t> end_;
  uint32_t recordLength_ = 0;
  bool reachedEnd_ = false;
};

}  // namespace zuved::python
