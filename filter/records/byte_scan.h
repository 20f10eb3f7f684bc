// byte_scan.h - tests over a field's bytes eight at a time, for the
// formatters; none of them depends on the byte order.
#pragma once

#include <cstdint>
#include <cstring>

namespace zuved {

// Eight bytes at `at` as one word.
inline uint64_t wordAt(const uint8_t* at) {
  uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}

inline constexpr uint64_t kEightBlanks = 0x2020202020202020u;

// Whether any of the word's bytes is zero.
constexpr bool hasZeroByte(uint64_t w) {
  return ((w - 0x0101010101010101u) & ~w & 0x8080808080808080u) != 0;
}

// Whether any of the `count` bytes at `at` is zero; no byte past them is
// read. Meant for a constant count, which makes it a few word tests.
inline bool anyZeroByte(const uint8_t* at, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8)
    if (hasZeroByte(wordAt(at + i))) return true;
  if (i == count) return false;
  // The bytes past the last ones stay all ones, whatever the byte order.
  uint64_t w = ~uint64_t{0};
  std::memcpy(&w, at + i, static_cast<size_t>(count - i));
  return hasZeroByte(w);
}

}  // namespace zuved
