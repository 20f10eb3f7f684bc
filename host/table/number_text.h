// number_text.h - numbers as text: integers in decimal, floating-point values
// either with the column's own count of decimals or as the shortest text that
// reads back to the same value.
//
// A value with the column's decimals is its shortest text rounded to that
// many decimals, a half away from zero: the text a spreadsheet shows for
// the same value with the column's number format. A 4-byte float's shortest
// text is its own (3.14159, not the widened 3.1415901184082031).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuved::table {

// Room for any text these functions write (the decimals of a column are at
// most 254, a double has at most 309 digits before the point).
inline constexpr size_t kNumberTextRoom = 640;

// Each writes into `out` (kNumberTextRoom bytes) and returns the length.
size_t formatInt32(int32_t value, char* out) noexcept;
size_t formatInt64(int64_t value, char* out) noexcept;
// `decimals` digits after the point (at most 300); a value that rounds to
// zero has no sign ("0.00", never "-0.00").
size_t formatFixed(double value, int decimals, char* out) noexcept;
size_t formatFixed(float value, int decimals, char* out) noexcept;
// Shortest round-trip text; a float's is the shortest text of its value
// (zuved::floatValue), which reads back as the same float.
size_t formatShortest(double value, char* out) noexcept;
size_t formatShortest(float value, char* out) noexcept;

}  // namespace zuved::table
