// code_page.cpp - the 256-entry tables from a DOS code page to UTF-8, built once through iconv.
#include "zuved/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace zuved {

// Turns text in a single-byte code page into UTF-8 through a table with one entry per byte value.
// load() fills the table through iconv, and append() then needs nothing but the table. The name
// "raw" bypasses iconv and passes bytes through unchanged. A page in which a byte below 0x80 does
// not map to itself is refused, and append() relies on that when it copies ASCII runs whole.
CodePage CodePage::load(const std::string& name) {
  CodePage page;
  page.name_ = name;
  if (name == "raw") {
    page.raw_ = true;
    for (int b = 0; b < 256; ++b) {
      page.entries_[b].bytes[0] = static_cast<char>(b);
      page.entries_[b].length = 1;
    }
    return page;
  }
  if (name.empty()) throw std::invalid_argument("the code page's name is empty");
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw std::invalid_argument("unknown code page \"" + name + "\"");
  for (int b = 0; b < 256; ++b) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char in = static_cast<char>(b);
    char out[8];
    char* inPtr = &in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    size_t produced = sizeof out - outLeft;
    // EINVAL means that iconv took the byte for the start of a longer sequence, so the page cannot
    // be held in a table indexed by one byte.
    if (rc == static_cast<size_t>(-1) && errno == EINVAL) {
      iconv_close(cd);
      throw std::invalid_argument("\"" + name + "\" is not a single-byte code page");
    }
    Entry& entry = page.entries_[b];
    if (rc == static_cast<size_t>(-1) || inLeft != 0 || produced == 0 || produced > 4) {
      // No character for this byte: the replacement character.
      entry = Entry{{'\xEF', '\xBF', '\xBD', 0}, 3};
      page.unmapped_[b] = true;
      ++page.unmappedCount_;
    } else {
      for (size_t i = 0; i < produced; ++i) entry.bytes[i] = out[i];
      entry.length = static_cast<uint8_t>(produced);
    }
    // The replacement character fails this test too, so a page that leaves an ASCII byte unmapped
    // is refused.
    if (b < 0x80 && !(entry.length == 1 && entry.bytes[0] == static_cast<char>(b))) {
      iconv_close(cd);
      throw std::invalid_argument("\"" + name + "\" does not keep ASCII as it is");
    }
  }
  iconv_close(cd);
  return page;
}

void CodePage::append(std::string_view bytes, std::string& out) const {
  if (raw_) {
    out.append(bytes);
    return;
  }
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t start = i;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    // In cp437 the bytes 41 42 82 43 go out as "AB" in one piece, then C3 A9 from the table for
    // 82, then "C".
    out.append(bytes.data() + start, i - start);
    if (i == bytes.size()) break;
    const Entry& e = entries_[static_cast<unsigned char>(bytes[i])];
    out.append(e.bytes, e.length);
    ++i;
  }
}

}  // namespace zuved
