// length_word.h - a table's size as the length word before it, refused past what a word holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zuved/maker/database_builder.h"

namespace zuved::maker {

inline uint16_t tableLength(size_t size, const char* what) {
  if (size > 0xFFFF) {
    throw BuildError(std::string("the ") + what + " has " + std::to_string(size) +
                     " bytes; a length word holds at most 65535");
  }
  return static_cast<uint16_t>(size);
}

}  // namespace zuved::maker
