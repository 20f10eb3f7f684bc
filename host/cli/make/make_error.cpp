// make_error.cpp - the refusals of zuved make and their exit codes.
#include "make/make_error.h"

#include <cstdio>

namespace zuved::cli::make {

// Quotes a value for a message, escaping control characters, quotes and backslashes byte by byte;
// the cut counts input bytes, so escapes can make the result longer.
std::string shown(std::string_view text) {
  constexpr size_t kShown = 60;
  // text[kept] is the first byte dropped. A two-byte character at indexes 59 and 60 moves kept
  // from 60 back to 59.
  size_t kept = text.size() < kShown ? text.size() : kShown;
  // Never cut a UTF-8 character in two.
  while (kept > 0 && kept < text.size() && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80)
    --kept;
  std::string out = "\"";
  for (size_t i = 0; i < kept; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  if (kept < text.size()) out += "...";
  out.push_back('"');
  return out;
}

}  // namespace zuved::cli::make
