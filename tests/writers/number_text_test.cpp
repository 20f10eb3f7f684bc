// number_text_test.cpp - numbers as text, with the column's decimals and exactly.
#include "number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace zuved::writers {

using table::formatFixed;
using table::formatInt32;
using table::formatShortest;
using table::kNumberTextRoom;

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

std::string fixed(float v, int decimals) {
  char buf[kNumberTextRoom];
  return std::string(buf, formatFixed(v, decimals, buf));
}

// The shortest text rounded to the decimals, a half away from zero.
TEST(NumberText, FixedDecimalsAsTheColumnShowsThem) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {12.5, 2, "12.50"},
      {-3.14159, 2, "-3.14"},
      {0.125, 3, "0.125"},
      {0.125, 2, "0.13"},
      {-0.125, 2, "-0.13"},
      {1e6, 0, "1000000"},
      {0.5, 0, "1"},
      {1.5, 0, "2"},
      {2.5, 0, "3"},
      {-0.001, 2, "0.00"},
      {-0.005, 2, "-0.01"},
      {0.0049, 2, "0.00"},
      {-0.0, 0, "0"},
      {-0.0, 2, "0.00"},
      {2.675, 2, "2.68"},  // 2.67499999..., whose shortest text is 2.675
      {1.005, 2, "1.01"},
      {9.995, 2, "10.00"},
      {99.5, 0, "100"},
      {0.0006, 3, "0.001"},
      {1e-300, 2, "0.00"},
      {1e20, 1, "100000000000000000000.0"},
      {1e23, 0, "100000000000000000000000"},  // the shortest digits, not 99999999999999991611392
      {123.456, 12, "123.456000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value;
}

// A 4-byte float rounds from its own shortest text.
TEST(NumberText, FixedFloatsRoundTheirOwnShortestText) {
  struct Case {
    float value;
    int decimals;
    const char* text;
  } cases[] = {
      {3.14159f, 2, "3.14"},
      {3.14159f, 6, "3.141590"},
      {87331.7578125f, 6, "87331.760000"},  // the float's text is 87331.76
      {60500.87890625f, 6, "60500.880000"},
      {60500.87890625f, 1, "60500.9"},
      {0.125f, 2, "0.13"},
      {2.675f, 2, "2.68"},
      {-1.5f, 0, "-2"},
      {-0.0f, 3, "0.000"},
      {0.1f, 20, "0.10000000000000000000"},
      {303126151168.0f, 1, "303126150000.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value;
  EXPECT_EQ(fixed(std::nanf(""), 2), "nan");
  EXPECT_EQ(fixed(-INFINITY, 2), "-inf");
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
  EXPECT_EQ(shortest(303126151168.0f), "303126150000");  // its digits, not its whole value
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

// The slow way: the shortest digits in scientific form written out as a
// plain decimal, then a half of the last place added and the rest cut off.
std::string slowFixed(const char* shortestText, int decimals) {
  std::string text = shortestText;
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  text.resize(e);
  if (text.size() > 1) text.erase(1, 1);  // the point after the first digit
  // Digits and the place of the point among them.
  int point = exponent + 1;
  while (point <= 0) {
    text.insert(0, "0");
    ++point;
  }
  while (static_cast<int>(text.size()) < point + decimals + 1) text += '0';
  // Half a unit of the last place kept, added digit by digit.
  std::string sum = text.substr(0, static_cast<size_t>(point + decimals + 1));
  int carry = 5;
  for (size_t i = sum.size(); i-- > 0 && carry > 0;) {
    const int d = sum[i] - '0' + carry;
    sum[i] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  if (carry > 0) {
    sum.insert(0, "1");
    ++point;
  }
  sum.pop_back();
  std::string whole = sum.substr(0, static_cast<size_t>(point));
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  std::string result = whole;
  if (decimals > 0) result += "." + sum.substr(static_cast<size_t>(point));
  if (negative && result.find_first_not_of("0.") != std::string::npos) result.insert(0, "-");
  return result;
}

template <typename Number>
std::string slowFixedOf(Number v, int decimals) {
  char buf[64];
  char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
  *end = 0;
  return slowFixed(buf, decimals);
}

// Fixed text is formatted without to_chars where that is safe; it must
// agree with the slow way everywhere, near halves above all.
TEST(NumberText, FixedAgreesWithRoundingTheShortestText) {
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 11;
  };
  for (int i = 0; i < 400000; ++i) {
    const int decimals = static_cast<int>(next() % 9);
    const double power = std::pow(10.0, decimals);
    double v;
    switch (i % 5) {
      case 0: v = static_cast<double>(next() % 100000000) / 100.0; break;        // prices
      case 1: v = (static_cast<double>(next() % 2000000) + 0.5) / power; break;  // halves
      case 2: {
        // A few units in the last place off a half.
        const double half = (static_cast<double>(next() % 20000000) + 0.5) / power;
        v = std::bit_cast<double>(std::bit_cast<uint64_t>(half) + next() % 7 - 3);
        break;
      }
      case 3:
        v = std::ldexp(static_cast<double>(next() % (1ULL << 52)), -static_cast<int>(next() % 60));
        break;
      default: v = std::bit_cast<double>(next() << 11 | next() % 2048); break;  // any
    }
    if (!std::isfinite(v) || std::fabs(v) > 1e30 || std::fabs(v) < 1e-30) continue;
    if (next() % 3 == 0) v = -v;
    ASSERT_EQ(fixed(v, decimals), slowFixedOf(v, decimals)) << v << " with " << decimals;
  }
}

TEST(NumberText, FixedFloatsAgreeWithRoundingTheirShortestText) {
  uint64_t state = 54321;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 32);
  };
  for (int i = 0; i < 400000; ++i) {
    const int decimals = static_cast<int>(next() % 9);
    float f;
    switch (i % 4) {
      case 0: f = static_cast<float>(next() % 10000000) / 100.0f; break;
      case 3: {
        // Below 2^24, where a float is often coarser than the decimals.
        const float low = std::ldexp(1.0f, static_cast<int>(next() % 24));
        f = std::bit_cast<float>(std::bit_cast<uint32_t>(low) + next() % (1u << 23));
        break;
      }
      case 1: {
        // Floats near a half of the last place.
        const double half =
            (static_cast<double>(next() % 2000000) + 0.5) / std::pow(10.0, decimals);
        f = std::bit_cast<float>(std::bit_cast<uint32_t>(static_cast<float>(half)) + next() % 5 -
                                 2);
        break;
      }
      default: f = std::bit_cast<float>(next()); break;
    }
    if (!std::isfinite(f) || f == 0 || std::fabs(f) > 1e30f || std::fabs(f) < 1e-30f) continue;
    ASSERT_EQ(fixed(f, decimals), slowFixedOf(f, decimals)) << f << " with " << decimals;
  }
}

}  // namespace
}  // namespace zuved::writers
