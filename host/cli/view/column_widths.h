// How wide the viewer shows each column.
#pragma once

#include <string>
#include <vector>

#include "zuved/value.h"

namespace zuved::cli::view {

// No column is shown wider than this; longer values end in "…".
inline constexpr size_t kMaxColumnWidth = 40;

// The column's display width, widened to its name (`names` in UTF-8),
// at least 1 and at most kMaxColumnWidth.
std::vector<size_t> columnWidths(const std::vector<zuved::Column>& columns,
                                 const std::vector<std::string>& names);

}  // namespace zuved::cli::view
