// number_encoding.cpp - integers and IEEE numbers, little-endian, byte by byte.
#include "zuved/maker/number_encoding.h"

#include <bit>
#include <string>

#include "zuved/maker/build_error.h"

namespace zuved::maker {
namespace {

// Turns numbers into stored bytes by way of an unsigned bit pattern, which putLittleEndian cuts
// into as many bytes as the output span holds. The span's length is thus the field's width, and
// integers are held to 1, 2 or 4 by requireIntegerWidth. The integer range stops one short of the
// sign-bit pattern, which keeps encodeInteger from ever writing what encodeEmptyInteger does.
void requireIntegerWidth(size_t width) {
  if (width != 1 && width != 2 && width != 4) {
    throw BuildError("an integer field holds 1, 2 or 4 bytes, not " + std::to_string(width));
  }
}

void putLittleEndian(uint64_t bits, std::span<uint8_t> out) {
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
}

uint64_t getLittleEndian(std::span<const uint8_t> in) {
  uint64_t bits = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    bits |= static_cast<uint64_t>(in[i]) << (8 * i);
  }
  return bits;
}

}  // namespace

int64_t integerMax(unsigned width) {
  requireIntegerWidth(width);
  // Width 1 gives 2^7 - 1 = 127, and so a range of -127 to 127.
  return (int64_t{1} << (8 * width - 1)) - 1;
}

// The most negative number of each width is the empty pattern.
int64_t integerMin(unsigned width) { return -integerMax(width); }

void encodeInteger(int64_t value, std::span<uint8_t> out) {
  const auto width = static_cast<unsigned>(out.size());
  // integerMin checks the width, so a bad one throws before any comparison.
  if (value < integerMin(width) || value > integerMax(width)) {
    throw BuildError("the number " + std::to_string(value) + " does not fit an integer field of " +
                     std::to_string(width) + " bytes (" + std::to_string(integerMin(width)) +
                     " to " + std::to_string(integerMax(width)) + ")");
  }
  // -2 in 2 bytes becomes FE FF.
  putLittleEndian(static_cast<uint64_t>(value), out);
}

void encodeEmptyInteger(std::span<uint8_t> out) {
  requireIntegerWidth(out.size());
  putLittleEndian(uint64_t{1} << (8 * out.size() - 1), out);
}

void encodeDouble(double value, std::span<uint8_t, 8> out) {
  putLittleEndian(std::bit_cast<uint64_t>(value), out);
}

void encodeFloat(float value, std::span<uint8_t, 4> out) {
  putLittleEndian(std::bit_cast<uint32_t>(value), out);
}

int64_t decodeInteger(std::span<const uint8_t> in) {
  requireIntegerWidth(in.size());
  const unsigned bits = static_cast<unsigned>(8 * in.size());
  const uint64_t raw = getLittleEndian(in);
  const uint64_t sign = uint64_t{1} << (bits - 1);
  // Extends the sign: the byte FF gives 127 - 128 = -1, and the empty pattern 80 gives -128.
  return static_cast<int64_t>(raw ^ sign) - static_cast<int64_t>(sign);
}

}  // namespace zuved::maker
