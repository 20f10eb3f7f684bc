// Values an output could not hold as they are (a NaN where the target has
// none, a date that is no calendar day), counted for the warnings of its
// table. A writer numbers its own slots (a column and what happened to its
// value). Rows formatted on other threads are counted by their formatter,
// which keeps each count with its row, so that the writer adds only the
// counts of the rows that reach the output, as a sequential read would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuved::writers {

class ValueCounts {
 public:
  // Counts one value in `slot`; a formatter's count is also kept as
  // recent, for its batch to take.
  void count(uint32_t slot) {
    if (slot >= counts_.size()) counts_.resize(slot + 1);
    ++counts_[slot];
    if (keepRecent_) recent_.push_back(slot);
  }
  uint64_t at(uint32_t slot) const noexcept { return slot < counts_.size() ? counts_[slot] : 0; }
  bool any() const noexcept {
    for (uint64_t c : counts_)
      if (c > 0) return true;
    return false;
  }
  void clear() noexcept {
    counts_.clear();
    recent_.clear();
  }

  // A formatter's counts: the slots counted since the last takeRecent().
  void keepRecent() noexcept { keepRecent_ = true; }
  std::vector<uint32_t>& recent() noexcept { return recent_; }

 private:
  std::vector<uint64_t> counts_;
  std::vector<uint32_t> recent_;
  bool keepRecent_ = false;
};

}  // namespace zuved::writers
