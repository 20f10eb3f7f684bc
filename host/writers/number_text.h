// Numbers as text: integers in decimal, floating-point values either with
// the column's own count of decimals or as the shortest text that reads
// back to the same value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuved::cli {

// Room for any text these functions write (the decimals of a column are at
// most 254, a double has at most 309 digits before the point).
inline constexpr size_t kNumberTextRoom = 640;

// Each writes into `out` (kNumberTextRoom bytes) and returns the length.
size_t formatInt32(int32_t value, char* out) noexcept;
// `decimals` digits after the point; "-0" and "-0.00" lose their sign.
size_t formatFixed(double value, int decimals, char* out) noexcept;
// Shortest round-trip text; a float reads back as the same float.
size_t formatShortest(double value, char* out) noexcept;
size_t formatShortest(float value, char* out) noexcept;

}  // namespace zuved::cli
