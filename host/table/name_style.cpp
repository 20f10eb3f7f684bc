// name_style.cpp - names lower-cased or in snake case for --names.
#include "name_style.h"

#include "zuved/ascii_case.h"

namespace zuved::table {
namespace {

// The lower-case letter of an upper-case one below U+0800 in the
// alphabets that single-byte code pages hold; `cp` itself for any other.
// Each result is below U+0800 too, so the UTF-8 form keeps its length.
char32_t lowerLetter(char32_t cp) {
  const auto evenUpper = [cp] { return cp % 2 == 0 ? cp + 1 : cp; };
  const auto oddUpper = [cp] { return cp % 2 == 1 ? cp + 1 : cp; };
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;  // Latin-1
  if (cp >= 0x100 && cp <= 0x12F) return evenUpper();            // Latin Extended-A
  if (cp >= 0x132 && cp <= 0x137) return evenUpper();
  if (cp >= 0x139 && cp <= 0x148) return oddUpper();
  if (cp >= 0x14A && cp <= 0x177) return evenUpper();
  if (cp == 0x178) return 0xFF;
  if (cp >= 0x179 && cp <= 0x17E) return oddUpper();
  if (cp == 0x386) return 0x3AC;  // Greek
  if (cp >= 0x388 && cp <= 0x38A) return cp + 0x25;
  if (cp == 0x38C) return 0x3CC;
  if (cp == 0x38E || cp == 0x38F) return cp + 0x3F;
  if ((cp >= 0x391 && cp <= 0x3A1) || (cp >= 0x3A3 && cp <= 0x3AB)) return cp + 0x20;
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;  // Cyrillic
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
  if (cp >= 0x490 && cp <= 0x4BF) return evenUpper();
  return cp;
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string lowered(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const auto lead = static_cast<unsigned char>(name[i]);
    // Only whole two-byte sequences hold letters that fold; any other
    // byte, valid UTF-8 or not, is copied as it is.
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < name.size() && continuation(name[i + 1])) {
      const char32_t cp =
          (char32_t{lead} & 0x1F) << 6 | (static_cast<unsigned char>(name[i + 1]) & 0x3F);
      const char32_t lower = lowerLetter(cp);
      out += static_cast<char>(0xC0 | (lower >> 6));
      out += static_cast<char>(0x80 | (lower & 0x3F));
      ++i;
      continue;
    }
    out += asciiLower(name[i]);
  }
  return out;
}

bool asciiDigit(char c) { return c >= '0' && c <= '9'; }
// A letter or digit for snake case: beyond ASCII, every byte of a
// character counts, so that a character is never split.
bool kept(char c) {
  return asciiDigit(c) || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
}

std::string snake(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 1);
  bool gap = false;
  for (char c : lowered(name)) {
    if (!kept(c)) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += '_';
    gap = false;
    out += c;
  }
  if (!out.empty() && asciiDigit(out.front())) out.insert(out.begin(), '_');
  return out;
}

}  // namespace

std::optional<NameStyle> parseNameStyle(std::string_view name) {
  if (name == "as-is") return NameStyle::AsIs;
  if (name == "lower") return NameStyle::Lower;
  if (name == "snake") return NameStyle::Snake;
  return std::nullopt;
}

std::string_view nameStyleName(NameStyle style) noexcept {
  switch (style) {
    case NameStyle::AsIs: break;
    case NameStyle::Lower: return "lower";
    case NameStyle::Snake: return "snake";
  }
  return "as-is";
}

std::string styledName(std::string_view name, NameStyle style) {
  switch (style) {
    case NameStyle::AsIs: break;
    case NameStyle::Lower: return lowered(name);
    case NameStyle::Snake: return snake(name);
  }
  return std::string(name);
}

}  // namespace zuved::table
