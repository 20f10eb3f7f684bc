// The floats of each column that an output cannot hold as they are (NaN,
// infinities), counted by kind into the writer's ValueCounts (one slot per
// column and kind), for a warning of one line per column. Rows formatted
// on other threads reach the writer's counts with their rows.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "value_counts.h"
#include "writer.h"

namespace zuved::writers {

enum class NonFinite : uint8_t { Nan, Infinity, MinusInfinity };
inline constexpr uint32_t kNonFiniteKinds = 3;

inline uint32_t nonFiniteSlot(size_t index, NonFinite kind) noexcept {
  return static_cast<uint32_t>(index * kNonFiniteKinds + static_cast<uint32_t>(kind));
}

// Counts `value` for the column at `index` (of the output table) when it
// is not finite; returns whether it was counted.
inline bool countNonFinite(ValueCounts& counts, size_t index, double value) {
  if (std::isfinite(value)) return false;
  counts.count(nonFiniteSlot(index, std::isnan(value) ? NonFinite::Nan
                                    : value > 0       ? NonFinite::Infinity
                                                      : NonFinite::MinusInfinity));
  return true;
}

// The bit of a kind, for the kinds a warning names.
inline constexpr unsigned kindBit(NonFinite kind) noexcept {
  return 1u << static_cast<unsigned>(kind);
}
inline constexpr unsigned kEveryNonFinite = (1u << kNonFiniteKinds) - 1;

// One line per column that had any, counts of the kinds it had in the
// order NaN, inf, -inf: `column "RATE": 2 NaN, 1 -inf <outcome>`, the
// outcome saying what became of them ("written as null: JSON has no such
// numbers"). Kinds outside `kinds` are left out: they went in as they are.
std::vector<std::string> nonFiniteWarnings(const ValueCounts& counts,
                                           const std::vector<table::OutputColumn>& columns,
                                           const std::string& outcome,
                                           unsigned kinds = kEveryNonFinite);

}  // namespace zuved::writers
