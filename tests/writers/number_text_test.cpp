// number_text_test.cpp - numbers as text, with the column's decimals and exactly.
#include "number_text.h"

#include <gtest/gtest.h>

#include <charconv>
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

TEST(NumberText, FixedDecimalsAsTheColumnShowsThem) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {12.5, 2, "12.50"},
      {-3.14159, 2, "-3.14"},
      {0.125, 3, "0.125"},
      {1e6, 0, "1000000"},
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {-0.001, 2, "0.00"},
      {-0.0, 0, "0"},
      {2.675, 2, "2.67"},  // 2.67499999...
      {1e20, 1, "100000000000000000000.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value;
}

TEST(NumberText, LargestDoubleWithMostDecimalsFits) {
  const std::string text = fixed(std::numeric_limits<double>::max(), 254);
  EXPECT_EQ(text.size(), 309u + 1 + 254);
  EXPECT_EQ(text.substr(0, 4), "1797");
}

TEST(NumberText, ShortestTextReadsBackExactly) {
  EXPECT_EQ(shortest(0.1), "0.1");
  EXPECT_EQ(shortest(0.1f), "0.1");  // a float stays a float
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

// Fixed text is formatted without to_chars where that is safe; it must
// agree with the exactly rounded text everywhere, near halves included.
TEST(NumberText, FixedAgreesWithExactRounding) {
  auto exact = [](double v, int decimals) {
    char buf[kNumberTextRoom];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, end);
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
  };
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 11;
  };
  for (int i = 0; i < 200000; ++i) {
    const int decimals = static_cast<int>(next() % 10);
    double v;
    switch (i % 4) {
      case 0: v = static_cast<double>(next() % 100000000) / 100.0; break;  // prices
      case 1: v = static_cast<float>(static_cast<double>(next() % 1000000) / 1000.0); break;
      case 2: v = (static_cast<double>(next() % 2000000) + 0.5) / std::pow(10.0, decimals); break;
      default:
        v = std::ldexp(static_cast<double>(next() % (1ULL << 52)), -static_cast<int>(next() % 60));
        break;
    }
    if (next() % 3 == 0) v = -v;
    ASSERT_EQ(fixed(v, decimals), exact(v, decimals)) << v << " with " << decimals;
  }
}

}  // namespace
}  // namespace zuved::cli
