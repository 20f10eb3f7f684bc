// How a fuzz input is cut into a database: a small header, the definition
// file, and the data file. Shared by the fuzz targets and the seed maker so
// that seeds and targets agree on the layout.
//
//   bytes 0-1   length n of the definition file (little-endian); cut to
//               what the input holds
//   byte  2     how many records each read goes on for before the host
//               answers stop
//   byte  3     flags for the target (each target says what it uses)
//   bytes 4-7   a data-file position for direct record reads (little-endian)
//   bytes 8...  n bytes of definition file, then the data file
//
// A shorter input reads as if padded with zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zuved::fuzz {

inline constexpr size_t kHeaderSize = 8;

struct FuzzInput {
  std::span<const uint8_t> definition;
  std::span<const uint8_t> data;
  uint8_t goOn = 0;
  uint8_t flags = 0;
  uint32_t position = 0;
};

inline FuzzInput splitInput(const uint8_t* bytes, size_t size) {
  uint8_t header[kHeaderSize] = {};
  for (size_t i = 0; i < kHeaderSize && i < size; ++i) header[i] = bytes[i];
  FuzzInput in;
  in.goOn = header[2];
  in.flags = header[3];
  in.position = static_cast<uint32_t>(header[4]) | static_cast<uint32_t>(header[5]) << 8 |
                static_cast<uint32_t>(header[6]) << 16 | static_cast<uint32_t>(header[7]) << 24;
  const size_t body = size > kHeaderSize ? size - kHeaderSize : 0;
  size_t n = static_cast<size_t>(header[0]) | static_cast<size_t>(header[1]) << 8;
  if (n > body) n = body;
  const uint8_t* start = body > 0 ? bytes + kHeaderSize : bytes;
  in.definition = std::span<const uint8_t>(start, n);
  in.data = std::span<const uint8_t>(start + n, body - n);
  return in;
}

// The inverse, for the seed maker. A definition longer than 65535 bytes
// cannot be expressed and is cut.
inline std::vector<uint8_t> joinInput(std::span<const uint8_t> definition,
                                      std::span<const uint8_t> data, uint8_t goOn, uint8_t flags,
                                      uint32_t position) {
  const size_t n = definition.size() > 0xFFFF ? 0xFFFF : definition.size();
  std::vector<uint8_t> out = {static_cast<uint8_t>(n & 0xFF),
                              static_cast<uint8_t>(n >> 8),
                              goOn,
                              flags,
                              static_cast<uint8_t>(position),
                              static_cast<uint8_t>(position >> 8),
                              static_cast<uint8_t>(position >> 16),
                              static_cast<uint8_t>(position >> 24)};
  out.insert(out.end(), definition.begin(), definition.begin() + static_cast<ptrdiff_t>(n));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace zuved::fuzz
