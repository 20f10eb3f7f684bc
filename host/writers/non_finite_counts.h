// The floats of each column that an output cannot hold as they are (NaN,
// infinities), counted by kind, for a warning of one line per column. The
// writer and the row formatters it hands out count into one set, from
// their own threads.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "writer.h"

namespace zuved::cli {

class NonFiniteCounts {
 public:
  enum Kind : uint8_t { kNan, kInfinity, kMinusInfinity, kKinds };

  explicit NonFiniteCounts(size_t columns) : counts_(columns * kKinds) {}

  // Counts `value` for the column at `index` (of the output table) when it
  // is not finite; returns whether it was counted.
  bool count(size_t index, double value) noexcept {
    if (std::isfinite(value)) return false;
    add(index, std::isnan(value) ? kNan : value > 0 ? kInfinity : kMinusInfinity);
    return true;
  }
  void add(size_t index, Kind kind) noexcept {
    counts_[index * kKinds + kind].fetch_add(1, std::memory_order_relaxed);
  }

  // One line per column that had any, counts of the kinds it had in the
  // order NaN, inf, -inf: `column "RATE": 2 NaN, 1 -inf <outcome>`, the
  // outcome saying what became of them ("written as null: JSON has no such
  // numbers"). Kinds outside `kinds` (bits 1 << Kind) are left out: they
  // went in as they are.
  std::vector<std::string> warnings(const std::vector<OutputColumn>& columns,
                                    const std::string& outcome,
                                    unsigned kinds = (1u << kKinds) - 1) const;

 private:
  std::vector<std::atomic<uint64_t>> counts_;
};

// A set shared by a writer and its row formatters.
using SharedNonFiniteCounts = std::shared_ptr<NonFiniteCounts>;

}  // namespace zuved::cli
