// digit_formats_test.cpp - the digit-string layouts' names and the format codes they stand for.
#include "zuved/digit_formats.h"

#include <gtest/gtest.h>

#include "database_format.h"

namespace {

TEST(DigitFormats, EachNameStandsForItsFormatCodeBothWays) {
  const std::pair<uint8_t, const char*> expected[] = {
      {zuved::format::kDigitsPlain, "plain"},
      {zuved::format::kDigitsDashed, "dashed"},
      {zuved::format::kDigitsPhone, "phone"},
      {zuved::format::kDigitsMask, "mask"},
  };
  // The counts must agree, so a layout name added to the library without a row here fails the
  // test.
  ASSERT_EQ(zuved::digitsFormatNames().size(), std::size(expected));
  for (const auto& [code, name] : expected) {
    EXPECT_STREQ(zuved::digitsFormatName(code), name);
    EXPECT_EQ(zuved::digitsFormatCode(name), code) << name;
  }
  // The list keeps the order of the rows above, with a comma and a space between names.
  EXPECT_EQ(zuved::digitsFormatList(), "plain, dashed, phone, mask");
}

TEST(DigitFormats, CodesAndNamesOfNoLayoutAreNone) {
  // A code of no layout gives a null pointer, not an empty string.
  EXPECT_EQ(zuved::digitsFormatName(1), nullptr);
  EXPECT_EQ(zuved::digitsFormatName(255), nullptr);
  // Names match in their exact case: phone is a layout, Phone is not.
  EXPECT_EQ(zuved::digitsFormatCode("Phone"), std::nullopt);
  EXPECT_EQ(zuved::digitsFormatCode("none"), std::nullopt);
  EXPECT_EQ(zuved::digitsFormatCode(""), std::nullopt);
}

}  // namespace
