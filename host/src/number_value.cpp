// number_value.cpp - a 4-byte float's value as a double.
#include "zuved/number_value.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace zuved {
namespace {

// Powers of ten a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// digits x 10^exponent as the nearest double: one operation on two exact
// doubles rounds correctly when the power is exact; else from_chars of the
// text.
double nearestDouble(uint64_t digits, int exponent, const char* text, const char* end) {
  if (digits < (1ULL << 53) && exponent >= 0 && exponent <= 22)
    return static_cast<double>(digits) * kExactPowers[exponent];
  if (digits < (1ULL << 53) && exponent < 0 && exponent >= -22)
    return static_cast<double>(digits) / kExactPowers[-exponent];
  double result = 0;
  std::from_chars(text, end, result);
  return result;
}

// The shortest digits of the float in scientific form, read back as the
// nearest double.
double throughShortestText(float magnitude) {
  char text[32];
  const char* const end =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
  const char* p = text;
  uint64_t digits = 0;
  int count = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p == '.') continue;
    digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    ++count;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  return nearestDouble(digits, exponent - (count - 1), text, end);
}

}  // namespace

// The shortest decimal with k decimals is the nearest decimal of k
// decimals when that reads back as the float (a float's shortest text is
// the closest of the shortest that read back), and the first k at which
// one does gives the fewest digits: below 2^24 a float is within half a
// unit of at most one whole number, so no decimal with fewer digits before
// the point reads back unless it is that same number. A tie between two
// nearest decimals is left undecided.
bool shortFloatDecimal(float value, int mostDecimals, FloatDecimal& out) noexcept {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const auto biased = static_cast<int>((bits >> 23) & 0xFF);
  const double magnitude = std::fabs(static_cast<double>(value));
  if (!(magnitude < 0x1p24) || magnitude == 0 || mostDecimals > 12) return false;
  // Half a unit in the last place, 2^(exponent - 24) (the exponent -126 for
  // a subnormal), made as a double's bits; below a power of two the next
  // float down is half as far.
  const int exponent = biased == 0 ? -126 : biased - 127;
  const double halfUnit = std::bit_cast<double>(static_cast<uint64_t>(exponent - 24 + 1023) << 52);
  const double halfUnitBelow = (bits & 0x7FFFFF) == 0 && biased > 1 ? halfUnit / 2 : halfUnit;
  for (int k = 0; k <= mostDecimals; ++k) {
    // 24 bits times the 5^k of 10^k, at most 28 bits: exact.
    const double scaled = magnitude * kExactPowers[k];
    if (!(scaled < 0x1p53)) return false;
    const auto truncated = static_cast<uint64_t>(scaled);
    const double fraction = scaled - static_cast<double>(truncated);
    if (fraction == 0.5) return false;
    const uint64_t nearest = truncated + (fraction > 0.5 ? 1 : 0);
    // Exact: both below 2^53, a multiple of the same unit, at most 1/2 apart.
    const double off = static_cast<double>(nearest) - scaled;
    const double room = kExactPowers[k] * (off < 0 ? halfUnitBelow : halfUnit);
    const double distance = std::fabs(off);
    // A decimal halfway to a neighbour reads back as the float whose last
    // bit is even.
    if (distance < room || (distance == room && (bits & 1) == 0)) {
      out.digits = nearest;
      out.decimals = k;
      return true;
    }
  }
  return false;
}

double floatValue(float value) noexcept {
  if (!std::isfinite(value) || value == 0) return static_cast<double>(value);
  const bool negative = std::signbit(value);
  FloatDecimal decimal;
  const double magnitude =
      shortFloatDecimal(value, 12, decimal)
          ? static_cast<double>(decimal.digits) / kExactPowers[decimal.decimals]
          : throughShortestText(std::fabs(value));
  return negative ? -magnitude : magnitude;
}

}  // namespace zuved
