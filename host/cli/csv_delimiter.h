// The one rule for a CSV delimiter, the same for the CSV that export writes
// and the CSV that make reads.
#pragma once

#include <string>
#include <string_view>

namespace zuved::cli {

// What --delimiter must be, as messages say it.
inline constexpr char kDelimiterRule[] = "one character other than a quote or a line end";

// A single character that cannot be taken for a quote or a line end.
inline bool usableDelimiter(std::string_view delimiter) {
  return delimiter.size() == 1 && delimiter != "\"" && delimiter != "\r" && delimiter != "\n";
}

}  // namespace zuved::cli
