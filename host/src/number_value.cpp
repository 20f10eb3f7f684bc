// number_value.cpp - a 4-byte float's value as a double.
#include "zuved/number_value.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace zuved {
namespace {

// Powers of ten a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

double floatValue(float value) noexcept {
  if (!std::isfinite(value) || value == 0) return static_cast<double>(value);
  // A float that is a whole number below 2^24 is its own shortest decimal.
  const double widened = static_cast<double>(value);
  if (std::fabs(widened) < 0x1p24 && widened == std::trunc(widened)) return widened;
  // The shortest digits in scientific form: at most 9 digits, so
  // digits x 10^exponent is one operation on two exact doubles when the
  // power is exact too, and a single operation rounds correctly.
  char text[32];
  const char* const end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint32_t digits = 0;
  int count = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p == '.') continue;
    digits = digits * 10 + static_cast<uint32_t>(*p - '0');
    ++count;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  exponent -= count - 1;
  double result = 0;
  if (exponent >= 0 && exponent <= 22) {
    result = static_cast<double>(digits) * kExactPowers[exponent];
  } else if (exponent < 0 && exponent >= -22) {
    result = static_cast<double>(digits) / kExactPowers[-exponent];
  } else {
    std::from_chars(text + (negative ? 1 : 0), end, result);
  }
  return negative ? -result : result;
}

}  // namespace zuved
