// Text from UTF-8 back to the bytes of a DOS code page: the inverse of the
// table through which export shows stored bytes as UTF-8, so that a text
// made from an export is stored as the bytes it was exported from.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "zuved/code_page.h"

namespace zuved::cli::make {

class TextEncoder {
 public:
  explicit TextEncoder(const CodePage& page);

  // Replaces `out` with the code-page bytes of `utf8`. Returns false, with a
  // description in `problem`, for text that is not UTF-8 or holds a
  // character the code page has no byte for.
  bool encode(std::string_view utf8, std::string& out, std::string& problem) const;

 private:
  bool raw_ = false;
  bool asciiCompatible_ = true;
  // UTF-8 bytes of one character, packed into an integer, to its byte.
  std::unordered_map<uint32_t, unsigned char> bytes_;
  std::string pageName_;
};

}  // namespace zuved::cli::make
