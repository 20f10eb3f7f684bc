// Names and texts as a workbook may hold them: sheet names (at most 31
// characters, none of []:*?/\, unique within the book regardless of case)
// and cell texts (a literal "_xHHHH_" is itself escaped, so that only the
// escapes of control characters read back as characters).
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "writer_limits.h"

namespace zuved::writers {

// The sheet names already given in one workbook; a name is kept folded to
// ASCII lower case, as a workbook compares sheet names without case.
class SheetNames {
 public:
  // The name of part `part` (1 for the first sheet of a table, 2 for the
  // sheet that continues it, ...) of the table `table` (UTF-8, or bytes that
  // are not): characters a sheet name may not hold become "_", the name is
  // cut so that it and the suffix " (N)" of a continuing sheet fit 31
  // characters, and a name taken already gets "_2", "_3", ... instead.
  // A continuing sheet is named from the name its table's first sheet got.
  std::string add(std::string_view table, unsigned part);

 private:
  bool taken(const std::string& name) const;
  std::set<std::string> used_;
};

// Appends `text` (UTF-8) to `out` so that a workbook reading it gives back
// `text`: every "_" that begins "_xHHHH_" is written as "_x005F_". Control
// characters are left for the workbook library, which escapes them the same
// way. A cell holds at most `maxChars` characters as written: a longer
// text is cut at a character's end, and true returned.
bool appendCellText(std::string_view text, std::string& out, size_t maxChars = kCellTextMaxChars);

// True when `text` is well-formed UTF-8.
bool isUtf8(std::string_view text) noexcept;

// Characters (code points) of well-formed UTF-8 text.
size_t utf8Length(std::string_view text) noexcept;

}  // namespace zuved::writers
