// non_finite_counts.cpp - NaN and infinities of each column, counted for a warning.
#include "non_finite_counts.h"

namespace zuved::cli {

std::vector<std::string> NonFiniteCounts::warnings(const std::vector<OutputColumn>& columns,
                                                   const std::string& outcome,
                                                   unsigned kinds) const {
  static const char* const kNames[kKinds] = {"NaN", "inf", "-inf"};
  std::vector<std::string> lines;
  for (size_t i = 0; i < columns.size() && (i + 1) * kKinds <= counts_.size(); ++i) {
    std::string counted;
    for (int k = 0; k < kKinds; ++k) {
      const uint64_t n = counts_[i * kKinds + k].load(std::memory_order_relaxed);
      if (n == 0 || (kinds & (1u << k)) == 0) continue;
      if (!counted.empty()) counted += ", ";
      counted += std::to_string(n) + " " + kNames[k];
    }
    if (!counted.empty())
      lines.push_back("column \"" + columns[i].name + "\": " + counted + " " + outcome);
  }
  return lines;
}

}  // namespace zuved::cli
