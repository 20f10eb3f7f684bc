// A 4-byte float's value: the double nearest to its shortest decimal.
#include "zuved/number_value.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>

namespace zuved {
namespace {

// The plain way: the shortest digits of the float, read as a double. (In
// scientific form: the shortest form of a large float can be its whole
// value written out, 303126151168 for 3.0312615e+11.)
double throughText(float value) {
  char text[64];
  const char* end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  double d = 0;
  std::from_chars(text, end, d);
  return d;
}

void expectSameAsThroughText(uint32_t bits) {
  const float f = std::bit_cast<float>(bits);
  if (!std::isfinite(f)) return;
  const double got = floatValue(f);
  const double want = throughText(f);
  ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want))
      << "float bits " << std::hex << bits;
}

TEST(FloatValue, IsTheShortestDecimalOfTheFloat) {
  EXPECT_EQ(floatValue(3.14159f), 3.14159);
  EXPECT_EQ(floatValue(60500.87890625f), 60500.88);
  EXPECT_EQ(floatValue(87331.7578125f), 87331.76);
  EXPECT_EQ(floatValue(0.1f), 0.1);
  EXPECT_EQ(floatValue(-1.5f), -1.5);
  EXPECT_EQ(floatValue(16777216.0f), 16777216.0);
  EXPECT_EQ(floatValue(3.4028235e38f), 3.4028235e38);
  EXPECT_EQ(floatValue(1e-45f), 1e-45);  // the least subnormal
  EXPECT_EQ(floatValue(303126151168.0f), 303126150000.0);
}

TEST(FloatValue, KeepsNonFiniteValuesAndTheSignOfZero) {
  EXPECT_TRUE(std::isnan(floatValue(std::nanf(""))));
  EXPECT_EQ(floatValue(INFINITY), INFINITY);
  EXPECT_EQ(floatValue(-INFINITY), -INFINITY);
  EXPECT_TRUE(std::signbit(floatValue(-0.0f)));
  EXPECT_FALSE(std::signbit(floatValue(0.0f)));
}

TEST(FloatValue, ShortDecimalsAreFoundWithoutText) {
  FloatDecimal d;
  ASSERT_TRUE(shortFloatDecimal(87331.7578125f, 6, d));
  EXPECT_EQ(d.digits, 8733176u);
  EXPECT_EQ(d.decimals, 2);
  ASSERT_TRUE(shortFloatDecimal(-0.1f, 6, d));
  EXPECT_EQ(d.digits, 1u);
  EXPECT_EQ(d.decimals, 1);
  EXPECT_FALSE(shortFloatDecimal(3.14159f, 4, d));  // needs 5 decimals
  // Two nearest decimals of one decimal read back: 2097152.2 and .3.
  EXPECT_FALSE(shortFloatDecimal(2097152.25f, 6, d));
  EXPECT_FALSE(shortFloatDecimal(16777216.0f, 6, d));  // 2^24: written out instead
}

// Every float of several whole binades, and of the subnormal range's first
// steps, against the plain way (the sign is only put back; the random
// floats have both).
TEST(FloatValue, AgreesWithTheTextOverWholeBinades) {
  for (int exponent : {-130, -20, 0, 16, 23, 70}) {
    const float low = std::ldexp(1.0f, exponent);
    const uint32_t first = std::bit_cast<uint32_t>(low);
    const uint32_t count = exponent < -126 ? 1u << 16 : 1u << 23;
    for (uint32_t i = 0; i < count; ++i) {
      expectSameAsThroughText(first + i);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(FloatValue, AgreesWithTheTextOverRandomFloats) {
  std::mt19937 random(23);
  for (int i = 0; i < 4'000'000; ++i) {
    expectSameAsThroughText(static_cast<uint32_t>(random()));
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace zuved
