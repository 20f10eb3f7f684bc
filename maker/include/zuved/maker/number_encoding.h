// number_encoding.h - the stored forms of number fields.
//
// Integers of 1, 2 and 4 bytes are little-endian two's complement; the
// pattern with only the sign bit set is the empty field and so is not a
// number. Floating-point numbers are IEEE 754, least significant byte first.
// All bytes are written one by one, independent of the machine's order.
#pragma once

#include <cstdint>
#include <span>

namespace zuved::maker {

// The smallest and largest number an integer of `width` bytes (1, 2 or 4)
// can hold, its empty pattern excluded.
int64_t integerMin(unsigned width);
int64_t integerMax(unsigned width);

// Writes `value` into out[0..width). Throws BuildError when the width is not
// 1, 2 or 4 or the value lies outside integerMin..integerMax.
void encodeInteger(int64_t value, std::span<uint8_t> out);

// Writes the empty pattern of an integer of out.size() bytes (1, 2 or 4).
void encodeEmptyInteger(std::span<uint8_t> out);

void encodeDouble(double value, std::span<uint8_t, 8> out);
void encodeFloat(float value, std::span<uint8_t, 4> out);

// The reader of what encodeInteger wrote.
int64_t decodeInteger(std::span<const uint8_t> in);  // sign-extended

}  // namespace zuved::maker
