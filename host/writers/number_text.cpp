// number_text.cpp - integers and floating-point values as text.
#include "number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zuved::cli {
namespace {

// Non-finite values get the same spelling in every form.
size_t nonFinite(double value, char* out) {
  const char* text = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
  const size_t len = std::strlen(text);
  std::memcpy(out, text, len);
  return len;
}

}  // namespace

size_t formatInt32(int32_t value, char* out) noexcept {
  return static_cast<size_t>(std::to_chars(out, out + kNumberTextRoom, value).ptr - out);
}

namespace {

// The common case without to_chars: a value that, scaled by 10^decimals,
// is an integer below 2^50 once rounded, and lies more than one unit in
// the last place away from a half, rounds the same whether the scaling was
// exact or not, so the scaled integer's digits are the exact text. Returns
// 0 where that cannot be told and the general path must decide.
size_t fixedByScaling(double value, int decimals, char* out) noexcept {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  if (decimals > 8) return 0;
  const double magnitude = std::fabs(value);
  const double scaled = magnitude * kPowers[decimals];
  if (!(scaled < 0x1p50)) return 0;
  // Truncation is the floor for these non-negative values, and the next
  // double up is one more in the bit pattern.
  const auto truncated = static_cast<uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(truncated);  // exact here
  const double ulp = std::bit_cast<double>(std::bit_cast<uint64_t>(scaled) + 1) - scaled;
  if (std::fabs(fraction - 0.5) <= ulp) return 0;
  uint64_t digits = truncated + (fraction > 0.5 ? 1 : 0);
  // The digits, at least decimals + 1 of them, right to left, two at a
  // time, ending at digitsEnd; the buffer around them has room for the
  // fixed-size copies below.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const bool nonZero = digits != 0;
  char buffer[64] = {};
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
  if (value < 0 && nonZero) out[len++] = '-';  // "-0.00" loses its sign
  std::memcpy(out + len, p, 16);
  len += whole;
  if (decimals > 0) {
    out[len++] = '.';
    std::memcpy(out + len, p + whole, 8);
    len += static_cast<size_t>(decimals);
  }
  return len;
}

}  // namespace

size_t formatFixed(double value, int decimals, char* out) noexcept {
  if (!std::isfinite(value)) return nonFinite(value, out);
  if (decimals < 0) decimals = 0;
  if (decimals > 300) decimals = 300;
  if (const size_t len = fixedByScaling(value, decimals, out)) return len;
  auto [end, ec] =
      std::to_chars(out, out + kNumberTextRoom, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return formatShortest(value, out);
  size_t len = static_cast<size_t>(end - out);
  if (out[0] == '-') {
    bool allZero = true;
    for (size_t i = 1; i < len && allZero; ++i) allZero = out[i] == '0' || out[i] == '.';
    if (allZero) {
      std::memmove(out, out + 1, len - 1);
      --len;
    }
  }
  return len;
}

size_t formatShortest(double value, char* out) noexcept {
  if (!std::isfinite(value)) return nonFinite(value, out);
  return static_cast<size_t>(std::to_chars(out, out + kNumberTextRoom, value).ptr - out);
}

size_t formatShortest(float value, char* out) noexcept {
  if (!std::isfinite(value)) return nonFinite(value, out);
  return static_cast<size_t>(std::to_chars(out, out + kNumberTextRoom, value).ptr - out);
}

}  // namespace zuved::cli
