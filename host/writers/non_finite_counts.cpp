// non_finite_counts.cpp - NaN and infinities of each column, counted for a warning.
#include "non_finite_counts.h"

namespace zuved::writers {

using table::OutputColumn;

// Turns the tallies that countNonFinite left per column and kind into warning text. It reads back
// the same slots, so `columns` must stand in the order used for counting.
std::vector<std::string> nonFiniteWarnings(const ValueCounts& counts,
                                           const std::vector<OutputColumn>& columns,
                                           const std::string& outcome, unsigned kinds) {
  // Indexed by the numeric value of NonFinite, so the order must follow that enum.
  static const char* const kNames[kNonFiniteKinds] = {"NaN", "inf", "-inf"};
  std::vector<std::string> lines;
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string counted;
    for (uint32_t k = 0; k < kNonFiniteKinds; ++k) {
      const auto kind = static_cast<NonFinite>(k);
      const uint64_t n = counts.at(nonFiniteSlot(i, kind));
      // With kinds = 5 (NaN and -inf), infinities are passed over even when counted.
      if (n == 0 || (kinds & kindBit(kind)) == 0) continue;
      if (!counted.empty()) counted += ", ";
      counted += std::to_string(n) + " " + kNames[k];
    }
    if (!counted.empty())
      lines.push_back("column \"" + columns[i].name + "\": " + counted + " " + outcome);
  }
  return lines;
}

}  // namespace zuved::writers
