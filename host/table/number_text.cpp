// number_text.cpp - integers and floating-point values as text.
#include "number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "zuved/number_value.h"

namespace zuved::table {
namespace {

// Non-finite values get the same spelling in every form.
size_t nonFinite(double value, char* out) {
  const char* text = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
  const size_t len = std::strlen(text);
  std::memcpy(out, text, len);
  return len;
}

size_t zeroText(int decimals, char* out) {
  out[0] = '0';
  if (decimals == 0) return 1;
  out[1] = '.';
  std::memset(out + 2, '0', static_cast<size_t>(decimals));
  return static_cast<size_t>(decimals) + 2;
}

constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr int kMostScaledDecimals = 8;

// The digits of `digits` (at least decimals + 1 of them, leading zeros
// added), a point before the last `decimals`, a sign before them all when
// `negative` and the digits are not all zero.
size_t writeScaled(uint64_t digits, int decimals, bool negative, char* out) noexcept {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const bool nonZero = digits != 0;
  // Right to left, two at a time, ending at digitsEnd; the buffer around
  // them has room for the fixed-size copies below.
  // Only the digits written are ever kept: the rest of the buffer is left
  // as it is.
  char buffer[64];
  char* const digitsEnd = buffer + 32;
  char* p = digitsEnd;
  while (digits > UINT32_MAX) {
    const auto pair = static_cast<unsigned>(digits % 100);
    digits /= 100;
    p -= 2;
    std::memcpy(p, kPairs + 2 * pair, 2);
  }
  // The rest in 32 bits, where dividing by a constant is cheaper.
  auto low = static_cast<uint32_t>(digits);
  while (low >= 100) {
    const unsigned pair = low % 100;
    low /= 100;
    p -= 2;
    std::memcpy(p, kPairs + 2 * pair, 2);
  }
  if (low >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * low, 2);
  } else {
    *--p = static_cast<char>('0' + low);
  }
  while (digitsEnd - p < decimals + 1) *--p = '0';
  // At most 16 digits before the point (below 2^50) and 8 after it: copies
  // of fixed sizes, of which only the digits are kept.
  const auto whole = static_cast<size_t>(digitsEnd - p - decimals);
  size_t len = 0;
  if (negative && nonZero) out[len++] = '-';
  std::memcpy(out + len, p, 16);
  len += whole;
  if (decimals > 0) {
    out[len++] = '.';
    std::memcpy(out + len, p + whole, 8);
    len += static_cast<size_t>(decimals);
  }
  return len;
}

// The common case without to_chars. `scaled` is the value's magnitude
// times 10^decimals, off the same product of its shortest text by at most
// `slack`; when it lies further than that from a half, the shortest text
// rounds to the same integer as `scaled` does. Returns 0 where that cannot
// be told and the general path must decide.
size_t fixedByScaling(double scaled, double slack, int decimals, bool negative,
                      char* out) noexcept {
  if (!(scaled < 0x1p50)) return 0;
  // Truncation is the floor for these non-negative values.
  const auto truncated = static_cast<uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(truncated);  // exact here
  if (std::fabs(fraction - 0.5) <= slack) return 0;
  return writeScaled(truncated + (fraction > 0.5 ? 1 : 0), decimals, negative, out);
}

// The general path: the shortest text's digits (`digits`, `count` of them,
// the first worth 10^exponent) rounded to `decimals`, a half away from
// zero, written out in fixed notation.
size_t roundDigits(char* digits, int count, int exponent, int decimals, bool negative,
                   char* out) noexcept {
  // Digits kept: those before the point and `decimals` after it.
  int kept = exponent + 1 + decimals;
  if (kept < 0) return zeroText(decimals, out);  // below a tenth of the last place
  int whole = exponent + 1;                      // digits before the point
  if (kept < count) {
    const bool up = digits[kept] >= '5';
    count = kept;
    if (up) {
      int i = count - 1;
      for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        // All nines (or nothing kept): a new leading 1, one more place.
        std::memmove(digits + 1, digits, static_cast<size_t>(count));
        digits[0] = '1';
        ++count;
        ++whole;
      }
    }
  }
  bool zero = true;
  for (int i = 0; i < count && zero; ++i) zero = digits[i] == '0';
  if (zero) return zeroText(decimals, out);
  // The digits as the integer value x 10^decimals, zeros added after them.
  size_t len = 0;
  if (negative) out[len++] = '-';
  auto digitAt = [&](int place) { return place >= 0 && place < count ? digits[place] : '0'; };
  if (whole <= 0) {
    out[len++] = '0';
  } else {
    for (int i = 0; i < whole; ++i) out[len++] = digitAt(i);
  }
  if (decimals > 0) {
    out[len++] = '.';
    for (int i = whole; i < whole + decimals; ++i) out[len++] = digitAt(i);
  }
  return len;
}

// The shortest text of a finite, non-zero value in scientific notation,
// rounded to `decimals`.
template <typename Number>
size_t fixedByShortestText(Number value, int decimals, char* out) noexcept {
  char text[64];
  const char* const end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const bool negative = text[0] == '-';
  char digits[40];
  int count = 0;
  const char* p = text + (negative ? 1 : 0);
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[count++] = *p;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  return roundDigits(digits, count, exponent, decimals, negative, out);
}

int clampDecimals(int decimals) { return decimals < 0 ? 0 : decimals > 300 ? 300 : decimals; }

}  // namespace

size_t formatInt32(int32_t value, char* out) noexcept {
  return static_cast<size_t>(std::to_chars(out, out + kNumberTextRoom, value).ptr - out);
}

size_t formatInt64(int64_t value, char* out) noexcept {
  return static_cast<size_t>(std::to_chars(out, out + kNumberTextRoom, value).ptr - out);
}

size_t formatFixed(double value, int decimals, char* out) noexcept {
  if (!std::isfinite(value)) return nonFinite(value, out);
  decimals = clampDecimals(decimals);
  if (value == 0) return zeroText(decimals, out);
  if (decimals <= kMostScaledDecimals) {
    // The product is off the exact one by half a unit in its last place,
    // and the shortest text off the value by half a unit in the value's
    // last place, less than a unit of the product's: two units cover both.
    const double scaled = std::fabs(value) * kPowers[decimals];
    const double ulp = std::bit_cast<double>(std::bit_cast<uint64_t>(scaled) + 1) - scaled;
    if (const size_t len = fixedByScaling(scaled, 2 * ulp, decimals, value < 0, out)) return len;
  }
  return fixedByShortestText(value, decimals, out);
}

size_t formatFixed(float value, int decimals, char* out) noexcept {
  if (!std::isfinite(value)) return nonFinite(value, out);
  decimals = clampDecimals(decimals);
  if (value == 0) return zeroText(decimals, out);
  if (decimals <= kMostScaledDecimals) {
    // 24 bits of the float times at most 27 of the power: the product is
    // exact, and the float's shortest text lies within half a unit of the
    // float's last place of it, 2^(exponent - 24) (the exponent -126 for a
    // subnormal), made as a double's bits.
    const auto biased = static_cast<int>((std::bit_cast<uint32_t>(value) >> 23) & 0xFF);
    const int exponent = biased == 0 ? -126 : biased - 127;
    const double halfUnit =
        std::bit_cast<double>(static_cast<uint64_t>(exponent - 24 + 1023) << 52);
    const double scaled = std::fabs(static_cast<double>(value)) * kPowers[decimals];
    const double slack = kPowers[decimals] * halfUnit;
    if (const size_t len = fixedByScaling(scaled, slack, decimals, value < 0, out)) return len;
    // A float coarser than the decimals: its shortest text, padded.
    if (zuved::FloatDecimal d; zuved::shortFloatDecimal(value, decimals, d)) {
      for (int i = d.decimals; i < decimals; ++i) d.digits *= 10;
      return writeScaled(d.digits, decimals, value < 0, out);
    }
  }
  return fixedByShortestText(value, decimals, out);
}

size_t formatShortest(double value, char* out) noexcept {
  if (!std::isfinite(value)) return nonFinite(value, out);
  return static_cast<size_t>(std::to_chars(out, out + kNumberTextRoom, value).ptr - out);
}

// The float's value (zuved::floatValue) has the float's shortest digits as
// its own shortest text; to_chars of the float itself would write a large
// float's whole value out where that is shorter (303126151168, not
// 303126150000).
size_t formatShortest(float value, char* out) noexcept {
  return formatShortest(zuved::floatValue(value), out);
}

}  // namespace zuved::table
