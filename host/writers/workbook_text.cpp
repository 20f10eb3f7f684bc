// Sheet names and cell texts as a workbook may hold them.
#include "workbook_text.h"

#include "zuved/ascii_case.h"

namespace zuved::writers {
namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether `text` at `at` begins with "_xHHHH_".
bool escapeAt(std::string_view text, size_t at) {
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
    return false;
  for (size_t i = at + 2; i < at + 6; ++i)
    if (!isHexDigit(text[i])) return false;
  return true;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0.
size_t sequenceAt(std::string_view text, size_t at) noexcept {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = b(at);
  if (lead < 0x80) return 1;
  size_t n = 0;
  uint32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (at + n > text.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(at + i) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

// The length of the character at `at`: its UTF-8 sequence, or one byte.
size_t characterAt(std::string_view text, size_t at) noexcept {
  const size_t n = sequenceAt(text, at);
  return n == 0 ? 1 : n;
}

bool forbiddenInSheetName(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '[' || c == ']' || c == ':' || c == '*' || c == '?' ||
         c == '/' || c == '\\';
}

// `name` cut to at most `chars` characters, at a character's end.
std::string_view cutToChars(std::string_view name, size_t chars) {
  size_t at = 0;
  for (size_t n = 0; at < name.size() && n < chars; ++n) at += characterAt(name, at);
  return name.substr(0, at);
}

}  // namespace

bool isUtf8(std::string_view text) noexcept {
  for (size_t at = 0; at < text.size();) {
    const size_t n = sequenceAt(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

size_t utf8Length(std::string_view text) noexcept {
  size_t chars = 0;
  for (size_t at = 0; at < text.size(); at += characterAt(text, at)) ++chars;
  return chars;
}

bool SheetNames::taken(const std::string& name) const { return used_.count(asciiLower(name)) > 0; }

std::string SheetNames::add(std::string_view table, unsigned part) {
  // Only well-formed UTF-8 and no forbidden character; a name may neither
  // begin nor end with an apostrophe.
  std::string clean;
  for (size_t at = 0; at < table.size();) {
    const size_t n = sequenceAt(table, at);
    if (n == 0 || (n == 1 && forbiddenInSheetName(static_cast<unsigned char>(table[at]))))
      clean += '_';
    else
      clean.append(table.substr(at, n));
    at += n == 0 ? 1 : n;
  }
  if (!clean.empty() && clean.front() == '\'') clean.front() = '_';
  if (clean.empty()) clean = "Sheet";

  const std::string suffix = part > 1 ? " (" + std::to_string(part) + ")" : "";
  std::string name;
  for (unsigned copy = 1;; ++copy) {
    const std::string mark = copy > 1 ? "_" + std::to_string(copy) : "";
    std::string base(cutToChars(clean, kSheetNameMaxChars - mark.size() - suffix.size()));
    if (!base.empty() && base.back() == '\'') base.back() = '_';
    name = base + mark + suffix;
    // "History" is kept by the spreadsheet for itself.
    if (!taken(name) && asciiLower(name) != "history") break;
  }
  used_.insert(asciiLower(name));
  return name;
}

bool appendCellText(std::string_view text, std::string& out, size_t maxChars) {
  size_t chars = 0;
  for (size_t at = 0; at < text.size();) {
    const bool literalEscape = escapeAt(text, at);
    const size_t n = literalEscape ? 1 : characterAt(text, at);
    // NUL and U+FFFE, U+FFFF cannot be in the file at all; the library
    // would end the text at a NUL and leaves the other two as they are.
    const std::string_view c = text.substr(at, n);
    const char* escape = literalEscape                    ? "_x005F_"
                         : c == std::string_view("\0", 1) ? "_x0000_"
                         : c == "\xEF\xBF\xBE"            ? "_xFFFE_"
                         : c == "\xEF\xBF\xBF"            ? "_xFFFF_"
                                                          : nullptr;
    const size_t written = escape == nullptr ? 1 : 7;  // as the library counts
    if (chars + written > maxChars) return true;
    if (escape != nullptr)
      out += escape;
    else
      out.append(c);
    chars += written;
    at += n;
  }
  return false;
}

}  // namespace zuved::writers
