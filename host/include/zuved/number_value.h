// The value every typed output holds for a number of the database.
#pragma once

#include <cstdint>

namespace zuved {

// The value of a 4-byte float: the shortest decimal that reads back to the
// same float (3.14159, 60500.88), held as the double nearest to that
// decimal, so that the double's own shortest text is that decimal. NaN and
// the infinities stay what they are; -0 stays -0. Every output that holds a
// 4-byte float as a double takes it from here.
double floatValue(float value) noexcept;

// The shortest decimal of a float's magnitude as digits / 10^decimals,
// where it is told without writing the float out: for a float below 2^24
// whose shortest decimal has at most `mostDecimals` (0 to 12) decimals.
struct FloatDecimal {
  uint64_t digits = 0;
  int decimals = 0;
};
bool shortFloatDecimal(float value, int mostDecimals, FloatDecimal& out) noexcept;

}  // namespace zuved
