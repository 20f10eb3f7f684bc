// The consumer of a read that makes R's vectors: batches built on the
// reading threads are copied into them on R's thread, in table order.
#pragma once

#include <cpp11/R.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zuved/column_batches.h"

namespace zuved::r {

class RColumns final : public BatchConsumer {
 public:
  // `skip`: rows of the table left out before the first one kept;
  // `expected`: about how many rows are kept, room made for them at once.
  RColumns(const std::vector<ColumnPlan>& plan, const CodePage& codePage, uint64_t skip,
           uint64_t expected);
  ~RColumns() override;
  RColumns(const RColumns&) = delete;
  RColumns& operator=(const RColumns&) = delete;

  std::unique_ptr<BatchBuilder> makeBuilder() override;
  void consume(RowBatch& batch, size_t rows, const BatchPlace& place) override;

  // The columns, cut to the rows kept, as a list; factor codes from 1 and
  // their levels as the attribute "levels" (the choices, then the texts
  // met that are none of them). Call once, after the read.
  SEXP finish();

  uint64_t rows() const noexcept { return rows_; }       // kept
  uint64_t delivered() const noexcept { return seen_; }  // kept and skipped
  uint64_t invalidDates() const noexcept { return invalidDates_; }
  uint64_t invalidTimes() const noexcept { return invalidTimes_; }
  const UnmappedBytes& unmapped() const noexcept { return unmapped_; }

 private:
  void makeRoom(uint64_t rows);

  const std::vector<ColumnPlan>& plan_;
  const CodePage& codePage_;
  uint64_t skip_;
  SEXP columns_;  // a list of one vector per column, preserved while held
  uint64_t capacity_ = 0;
  uint64_t rows_ = 0;
  uint64_t seen_ = 0;
  uint64_t invalidDates_ = 0;
  uint64_t invalidTimes_ = 0;
  UnmappedBytes unmapped_{codePage_};
  // Per factor column, the texts met that are not among its levels.
  std::vector<std::vector<std::string>> extras_;
  std::vector<std::unordered_map<std::string, int32_t>> extraCode_;
  std::vector<int32_t> remap_;  // a batch's codes to the column's
};

}  // namespace zuved::r
