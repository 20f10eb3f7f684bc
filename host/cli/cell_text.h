// Fitting UTF-8 text into a fixed number of terminal columns: the one rule
// of display width, for the viewer's cells and the tables info and schema
// print.
#pragma once

#include <string>
#include <string_view>

namespace zuved::cli {

// Terminal columns `text` takes; a character that cannot be shown (a
// control character, invalid UTF-8) counts as the one '?' it is shown as.
size_t displayWidth(std::string_view text);

// `text` made exactly `width` columns wide: padded with blanks, or cut so
// that it ends in "…". Characters that cannot be shown become '?'.
std::string fitCell(std::string_view text, size_t width);

// `text` followed by the blanks that make it at least `width` columns wide,
// never cut: a table's column padded by display width, not by bytes.
std::string padToWidth(std::string_view text, size_t width);

}  // namespace zuved::cli
