// The records of a read built column by column on the reading threads, in
// plain C++ buffers (R's own objects are made on R's thread only), and
// what each column becomes in R.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zuved/code_page.h"
#include "zuved/document.h"
#include "zuved/parallel_read.h"
#include "zuved/unmapped_bytes.h"
#include "zuved/value.h"

namespace zuved::r {

// What a column becomes in R.
enum class RKind : uint8_t {
  Integer,  // integer, NA where empty
  Double,   // double, the number's one value
  Text,     // character: texts and digit strings as displayed
  Factor,   // factor over the field's choices, in their order
  Date,     // Date: days since 1970-01-01
  Time,     // hms: seconds of the day
  Empty,    // a value kind the filter does not document: every value NA
};

struct ColumnPlan {
  size_t source = 0;  // index among the document's columns
  std::string name;   // UTF-8, unique
  RKind kind = RKind::Empty;
  // Factor: the field's choice texts in UTF-8, in their order, each once
  // (two texts stored apart may read alike), and the code of each.
  std::vector<std::string> levels;
  std::unordered_map<std::string, int32_t> codeOf;
};

// Every column of the document as R shows it; dates and times stay text
// unless `typedDates`.
std::vector<ColumnPlan> planColumns(const std::vector<Column>& columns, const CodePage& codePage,
                                    bool typedDates);

// One batch's values of one column.
struct BatchColumn {
  std::vector<int32_t> ints;     // Integer (NA_INTEGER-free: see missing), Factor code (-1 none)
  std::vector<double> reals;     // Double, Date (NaN: none), Time (NaN: none)
  std::vector<uint8_t> missing;  // Integer and Text: 1 where null
  std::string text;              // Text: the values one after another
  std::vector<uint32_t> ends;    // Text: where each value ends in `text`, after a 0
  // Factor: texts met that are not among the plan's levels, in the order
  // first met; their codes follow the plan's.
  std::vector<std::string> extras;
  std::unordered_map<std::string, int32_t> extraCode;
};

struct ColumnBatch final : RowBatch {
  std::vector<BatchColumn> columns;
  size_t rows = 0;
  size_t textBytes = 0;
  std::vector<uint32_t> invalidDateRows;  // rows whose date names no calendar day
  std::vector<uint32_t> invalidTimeRows;  // rows whose time is no time of the day
  // Bytes without a character in the code page, and per row the count up
  // to and with it.
  std::unique_ptr<UnmappedBytes> unmapped;
  std::vector<uint64_t> unmappedUpTo;
};

// Builds a reading thread's rows into ColumnBatch batches.
class BatchFiller final : public BatchBuilder {
 public:
  BatchFiller(const std::vector<ColumnPlan>& plan, const CodePage& codePage);
  void add(const Row& row) override;
  size_t bytes() const override;
  std::unique_ptr<RowBatch> take() override;

 private:
  void fresh();
  void put(const ColumnPlan& plan, BatchColumn& c, const Value& v);

  const std::vector<ColumnPlan>& plan_;
  const CodePage& codePage_;
  size_t rowBytes_ = 0;
  std::unique_ptr<ColumnBatch> batch_;
  std::string scratch_;
};

}  // namespace zuved::r
