// digit_layout_test.cpp - digit strings' display forms and their inverse.
#include "make/digit_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuved::cli::make {
namespace {

// Checks that DigitLayout turns a displayed form into stored digits and back again. Each case
// builds a layout from a format, two lengths and a mask, then parses a form into a zeroed buffer.
// A form that is taken must give the expected bytes, and rendering those bytes must give the same
// form; a form that is refused must say why. A last test covers stored bytes that have no form to
// show.
struct LayoutCase {
  const char* name;
  // displayLen counts the characters shown and dataLen the bytes stored. For "123-45-6789" they
  // are 11 and 9, the two dashes not being stored.
  unsigned format, displayLen, dataLen;
  std::string mask;
  std::string form;
  std::string stored;   // the field's bytes, zero bytes after them
  const char* refusal;  // nullptr when the form is taken
};

class DigitForms : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DigitForms, StoreTheDigitsTheReaderShowsAgain) {
  const auto& c = GetParam();
  DigitLayout layout(c.format, c.displayLen, c.dataLen, c.mask);
  // Zeroed first, since the comparison covers the whole field: "123-4 -    " must give "1234" and
  // then five zero bytes.
  std::vector<unsigned char> out(c.dataLen, 0);
  std::string problem;
  const bool taken = layout.parse(c.form, out, problem);
  if (c.refusal != nullptr) {
    EXPECT_FALSE(taken);
    EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
    // After a refusal nothing is asked of the contents of out.
    return;
  }
  ASSERT_TRUE(taken) << problem;
  std::vector<unsigned char> expected(c.dataLen, 0);
  // stored must not be longer than dataLen, or this copy would run past the end of expected.
  std::copy(c.stored.begin(), c.stored.end(), expected.begin());
  EXPECT_EQ(out, expected);
  std::string shown;
  ASSERT_TRUE(layout.render(out, shown));
  EXPECT_EQ(shown, c.form);
}

// Blanks at the end mean the digits ran out and become zero bytes, while a blank with digits after
// it is stored as a blank: "12 -45-6789" gives "12 456789". A short displayLen cuts the mask, so 5
// characters of "000-0000" leave "000-0" and four digits. A mask may have more digit places than
// the field has bytes as long as the extra places are blank: "ext. 12 " fits 2 bytes, "ext. 123"
// does not.
INSTANTIATE_TEST_SUITE_P(
    Formats, DigitForms,
    ::testing::Values(
        LayoutCase{"plain", 0, 5, 5, "", "12345", "12345", nullptr},
        LayoutCase{"plain_keeps_a_blank_digit", 0, 5, 5, "", "12 45", "12 45", nullptr},
        LayoutCase{"plain_too_short", 0, 5, 5, "", "1234", "", "is not 5 digits"},
        LayoutCase{"dashed", 3, 11, 9, "", "123-45-6789", "123456789", nullptr},
        LayoutCase{"dashed_run_out", 3, 11, 9, "", "123-4 -    ", "1234", nullptr},
        LayoutCase{"dashed_empty", 3, 11, 9, "", "   -  -    ", "", nullptr},
        LayoutCase{"dashed_inner_blank_is_stored", 3, 11, 9, "", "12 -45-6789", "12 456789",
                   nullptr},
        LayoutCase{"dashed_without_separators", 3, 11, 9, "", "123456789", "",
                   "layout \"000-00-0000\""},
        LayoutCase{"dashed_wrong_separator", 3, 11, 9, "", "123/45/6789", "", "layout"},
        LayoutCase{"phone", 4, 14, 10, "", "(012)-345-6789", "0123456789", nullptr},
        LayoutCase{"phone_run_out", 4, 14, 10, "", "(98 )-   -    ", "98", nullptr},
        LayoutCase{"phone_short", 4, 14, 10, "", "(12)-345-6789", "", "layout \"(000)-000-0000\""},
        LayoutCase{"mask", 127, 8, 7, "000-0000", "555-1234", "5551234", nullptr},
        LayoutCase{"mask_run_out", 127, 8, 7, "000-0000", "12 -    ", "12", nullptr},
        LayoutCase{"mask_with_text", 127, 8, 3, "ext. 000", "ext. 7  ", "7", nullptr},
        LayoutCase{"mask_cut_by_display_len", 127, 5, 4, "000-0000", "555-1", "5551", nullptr},
        LayoutCase{"more_digits_than_bytes", 127, 8, 2, "ext. 000", "ext. 123", "",
                   "has 3 digits; the field holds 2"},
        LayoutCase{"places_past_the_bytes_run_out", 127, 8, 2, "ext. 000", "ext. 12 ", "12",
                   nullptr},
        LayoutCase{"format_without_value", 1, 5, 5, "", "12345", "", "shows no value"}),
    [](const auto& info) { return std::string(info.param.name); });

// render returns false for a null. The same two digits and zeros are null in format 0, yet in
// format 3 they show with blanks in the empty places, including the four places past the field's 5
// bytes.
TEST(DigitLayout, ShowsNullWhereTheReaderDoes) {
  std::string shown;
  const std::vector<unsigned char> some = {'1', '2', 0, 0, 0};
  EXPECT_FALSE(DigitLayout(0, 5, 5, "").render(some, shown));  // plain digits that run out
  EXPECT_FALSE(DigitLayout(2, 5, 5, "").render(some, shown));
  EXPECT_TRUE(DigitLayout(3, 11, 5, "").render(some, shown));
  EXPECT_EQ(shown, "12 -  -    ");
}

}  // namespace
}  // namespace zuved::cli::make
