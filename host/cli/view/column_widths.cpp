// Each column's width in the viewer, from its display width and its name.
#include "column_widths.h"

#include <algorithm>

#include "cell_text.h"

namespace zuved::cli::view {

std::vector<size_t> columnWidths(const std::vector<zuved::Column>& columns,
                                 const std::vector<std::string>& names) {
  std::vector<size_t> widths;
  widths.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    size_t w = columns[i].width;
    if (i < names.size()) w = std::max(w, displayWidth(names[i]));
    widths.push_back(std::clamp<size_t>(w, 1, kMaxColumnWidth));
  }
  return widths;
}

}  // namespace zuved::cli::view
