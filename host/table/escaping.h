// escaping.h - escaping by a table of replacements, shared by the text formats.
#pragma once

#include <string_view>

namespace zuved::table {

// Appends `text` to `out` (an OutputBuffer or a std::string), every byte for
// which `escape` gives a replacement written as that replacement; the runs
// of bytes in between go over in one append each.
template <typename Out, typename Escape>
void appendEscaped(Out& out, std::string_view text, Escape escape) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* replacement = escape(text[i]);
    if (replacement == nullptr) continue;
    out.append(text.substr(start, i - start));
    out.append(std::string_view(replacement));
    start = i + 1;
  }
  out.append(text.substr(start));
}

// Backslash escapes for tab, line ends and backslash: the fields of TSV and
// of the text format of COPY.
inline const char* backslashEscape(char c) {
  switch (c) {
    case '\\': return "\\\\";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    default: return nullptr;
  }
}

}  // namespace zuved::table
