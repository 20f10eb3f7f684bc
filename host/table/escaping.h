// escaping.h - escaping by a table of replacements, shared by the text formats.
#pragma once

#include <string>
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

// Appends `text` as a JSON string (the JSON export's and the served rows'):
// quote, backslash and the line ends escaped by name, other control bytes
// and DEL by number. `raw`: the bytes are no UTF-8 but stand for the code
// points of their numbers, so those above 127 are escaped by number too.
inline void appendJsonString(std::string& out, std::string_view text, bool raw) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F || (raw && c >= 0x80)) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

}  // namespace zuved::table
