// iso_date.h - dates in ISO 8601 form for every output: the values of date
// columns that name a calendar day become YYYY-MM-DD, from the calendar date
// the host library read them as (by the document's date rule).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "output_table.h"
#include "zuved/dates.h"
#include "zuved/value.h"

namespace zuved::table {

// Rewrites the dates of each row before a writer sees it, so that every
// format gets the same ISO text. Only date columns are looked at; a value
// that names no calendar day stays as delivered and is counted.
class IsoDateRewriter {
 public:
  explicit IsoDateRewriter(const Table& table);

  // The row with its dates rewritten; valid until the next call.
  const zuved::Row& apply(const zuved::Row& row);
  uint64_t invalidCount() const noexcept { return invalid_; }
  // Dates counted by another rewriter of the same table, for rows read
  // apart from this one.
  void addInvalid(uint64_t count) noexcept { invalid_ += count; }

 private:
  std::vector<size_t> dateColumns_;  // source indexes
  std::vector<zuved::Value> values_;
  std::vector<std::array<char, zuved::kIsoDateLength>> texts_;  // one per date column
  zuved::Row row_;
  uint64_t invalid_ = 0;
};

// The warning for `count` dates left as delivered.
std::string invalidDatesWarning(uint64_t count);

}  // namespace zuved::table
