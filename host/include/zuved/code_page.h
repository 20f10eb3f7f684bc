// Conversion of text from a DOS code page to UTF-8 through a table of 256
// entries, built once from iconv, so that converting a value costs no call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zuved {

class CodePage {
 public:
  // "raw" passes bytes unchanged; any other name must be a single-byte code
  // page that iconv knows and that keeps ASCII as it is (the field names
  // and the digits of a database are ASCII). Throws std::invalid_argument
  // otherwise, an empty name too.
  static CodePage load(const std::string& name);

  bool isRaw() const noexcept { return raw_; }
  // Whether bytes below 128 come out as they went in: always, since a
  // page that does not is refused.
  bool keepsAscii() const noexcept { return true; }
  // Whether the page has a character for `byte`; one it has none for
  // becomes U+FFFD.
  bool maps(unsigned char byte) const noexcept { return !unmapped_[byte]; }
  bool mapsEveryByte() const noexcept { return unmappedCount_ == 0; }
  const std::string& name() const noexcept { return name_; }
  // Appends `bytes`, converted, to `out`.
  void append(std::string_view bytes, std::string& out) const;
  // The UTF-8 form of one byte.
  std::string_view of(unsigned char byte) const noexcept {
    return {entries_[byte].bytes, entries_[byte].length};
  }

 private:
  struct Entry {
    char bytes[4];
    uint8_t length;
  };
  std::string name_;
  bool raw_ = false;
  std::array<bool, 256> unmapped_{};
  unsigned unmappedCount_ = 0;
  std::array<Entry, 256> entries_{};
};

}  // namespace zuved
