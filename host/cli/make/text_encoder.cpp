// text_encoder.cpp - UTF-8 text back into the bytes of a DOS code page.
#include "make/text_encoder.h"

#include <cstdio>

namespace zuved::cli::make {
namespace {

uint32_t pack(std::string_view utf8) {
  uint32_t key = 0;
  for (unsigned char c : utf8) key = (key << 8) | c;
  return key;
}

// Length of the UTF-8 sequence that begins with `lead`, 0 when it cannot
// begin one.
size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::string describe(std::string_view utf8) {
  // The code point, for a message that names the character exactly.
  uint32_t cp = static_cast<unsigned char>(utf8[0]);
  if (utf8.size() > 1) {
    cp &= 0x7Fu >> utf8.size();
    for (size_t i = 1; i < utf8.size(); ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  }
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", cp);
  return "\"" + std::string(utf8) + "\" (" + text + ")";
}

}  // namespace

TextEncoder::TextEncoder(const CodePage& page) : raw_(page.isRaw()), pageName_(page.name()) {
  // Where several bytes show as one character (a code page's unassigned
  // bytes all show as the replacement character), the lowest byte is taken:
  // export shows it the same way, which is all a round trip needs.
  for (int b = 255; b >= 0; --b) {
    const std::string_view shown = page.of(static_cast<unsigned char>(b));
    bytes_[pack(shown)] = static_cast<unsigned char>(b);
    if (b < 0x80 && !(shown.size() == 1 && static_cast<unsigned char>(shown[0]) == b))
      asciiCompatible_ = false;
  }
}

bool TextEncoder::encode(std::string_view utf8, std::string& out, std::string& problem) const {
  out.clear();
  if (raw_) {
    out.assign(utf8);
    return true;
  }
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (asciiCompatible_ && lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    const size_t len = sequenceLength(lead);
    bool valid = len != 0 && i + len <= utf8.size();
    for (size_t k = 1; valid && k < len; ++k)
      valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    if (!valid) {
      problem = "is not UTF-8 text (byte " + std::to_string(i + 1) + ")";
      return false;
    }
    const std::string_view character = utf8.substr(i, len);
    const auto found = bytes_.find(pack(character));
    if (found == bytes_.end()) {
      problem = "holds the character " + describe(character) + ", which " + pageName_ +
                " has no byte for";
      return false;
    }
    out.push_back(static_cast<char>(found->second));
    i += len;
  }
  return true;
}

}  // namespace zuved::cli::make
