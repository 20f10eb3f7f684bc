/*
 * Pins the exact text that the number formatters write into a caller's buffer of kNumberTextRoom
 * bytes. The helpers build a string from that buffer and the formatter's result, so no comparison
 * depends on a terminating zero. Fixed decimals, shortest text, non-finite values and integers are
 * checked in turn.
 */
#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace zuved::cli {
namespace {

std::string fixed(double v, int decimals) {
  char buf[kNumberTextRoom];
  return std::string(buf, formatFixed(v, decimals, buf));
}
std::string shortest(double v) {
  char buf[kNumberTextRoom];
  return std::string(buf, formatShortest(v, buf));
}
std::string shortest(float v) {
  char buf[kNumberTextRoom];
  return std::string(buf, formatShortest(v, buf));
}

// Exact ties go to the even digit, so 0.5 gives 0 and 1.5 gives 2. A value that rounds to zero
// loses its minus: -0.001 becomes 0.00.
TEST(NumberText, FixedDecimalsAsTheColumnShowsThem) {
  struct Case {
    double value;
    int decimals;
    const char *text;
  } cases[] = {
      {12.5, 2, "12.50"},       {-3.14159, 2, "-3.14"}, {0.125, 3, "0.125"},
      {1e6, 0, "1000000"},      {0.5, 0, "0"},          {1.5, 0, "2"},
      {-0.001, 2, "0.00"},      {-0.0, 0, "0"},         {2.675, 2, "2.67"},  // 2.67499999...
      {1e20, 1, "100000000000000000000.0"},
  };
  for (const Case &c : cases) EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value;
}

TEST(NumberText, LargestDoubleWithMostDecimalsFits) {
  const std::string text = fixed(std::numeric_limits<double>::max(), 254);
  // The largest double has 309 digits before the point; with the point and 254 decimals that is
  // 564 characters.
  EXPECT_EQ(text.size(), 309u + 1 + 254);
  EXPECT_EQ(text.substr(0, 4), "1797");
}

TEST(NumberText, ShortestTextReadsBackExactly) {
  EXPECT_EQ(shortest(0.1), "0.1");
  EXPECT_EQ(shortest(0.1f), "0.1");  // a float stays a float
  // Widening keeps the float's exact value, which needs 17 digits to be told from neighbouring
  // doubles.
  EXPECT_EQ(shortest(static_cast<double>(0.1f)), "0.10000000149011612");
  EXPECT_EQ(shortest(-3.14159), "-3.14159");
  EXPECT_EQ(shortest(1e6), "1e+06");
  for (double v : {1.0 / 3.0, 123456.789, 5e-324, 1.7976931348623157e308})
    EXPECT_EQ(std::strtod(shortest(v).c_str(), nullptr), v);
}

TEST(NumberText, NonFiniteValuesAndIntegers) {
  EXPECT_EQ(fixed(std::nan(""), 2), "nan");
  EXPECT_EQ(fixed(-std::numeric_limits<double>::infinity(), 2), "-inf");
  EXPECT_EQ(shortest(std::numeric_limits<float>::infinity()), "inf");
  char buf[kNumberTextRoom];
  EXPECT_EQ(std::string(buf, formatInt32(std::numeric_limits<int32_t>::min(), buf)), "-2147483648");
  EXPECT_EQ(std::string(buf, formatInt32(0, buf)), "0");
}

}  // namespace
}  // namespace zuved::cli
