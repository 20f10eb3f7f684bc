// delivered_date_time_test.cpp - the delivered text of dates and times:
// what is built from six stored characters, and which texts parse.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "delivered_date_time.h"

namespace zuved {
namespace {

TEST(DeliveredDateTime, LaidOutWithTheSeparatorBetweenThePairs) {
  const uint8_t stored[] = {'1', '2', '3', '1', '9', '9'};
  char out[format::kDateTimeDisplayLen];
  format::layDateTime(stored, format::kDateSeparator, out);
  EXPECT_EQ(std::string(out, sizeof out), "12/31/99");
  format::layDateTime(stored, format::kTimeSeparator, out);
  EXPECT_EQ(std::string(out, sizeof out), "12:31:99");
  // The rules hold at compile time as well.
  static_assert(format::parseDeliveredTime("23:59:07")->seconds == 7);
}

TEST(DeliveredDateTime, ParsesShapeAndDigitsOnly) {
  struct Case {
    std::string_view text;
    std::optional<std::array<int, 3>> date;  // as parseDeliveredDate gives it
    std::optional<std::array<int, 3>> time;  // hours, minutes, seconds
    bool dateShape, timeShape;
  };
  using P = std::array<int, 3>;
  const Case cases[] = {
      {"12/31/99", P{12, 31, 99}, std::nullopt, true, false},
      {"23:59:07", std::nullopt, P{23, 59, 7}, false, true},
      // Not a calendar day nor a clock time, but the shape and the digits.
      {"99/00/45", P{99, 0, 45}, std::nullopt, true, false},
      {"99:99:99", std::nullopt, P{99, 99, 99}, false, true},
      // The wrong separators, or mixed.
      {"12-31-99", std::nullopt, std::nullopt, false, false},
      {"12/31:99", std::nullopt, std::nullopt, false, false},
      {"123/1/99", std::nullopt, std::nullopt, false, false},
      // The shape, but a pair that is not two digits.
      {"1a/31/99", std::nullopt, std::nullopt, true, false},
      {"12/31/ 9", std::nullopt, std::nullopt, true, false},
      {"+1:00:00", std::nullopt, std::nullopt, false, true},
      {"12:3\xB9:00", std::nullopt, std::nullopt, false, true},
      // Too short or too long.
      {"", std::nullopt, std::nullopt, false, false},
      {"12/31/9", std::nullopt, std::nullopt, false, false},
      {"12:31", std::nullopt, std::nullopt, false, false},
      {"12/31/999", std::nullopt, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    const std::string shown(c.text);
    const auto date = format::parseDeliveredDate(c.text);
    EXPECT_EQ(date ? std::optional<P>(date->pairs) : std::nullopt, c.date) << shown;
    const auto time = format::parseDeliveredTime(c.text);
    EXPECT_EQ(time ? std::optional<P>(P{time->hours, time->minutes, time->seconds}) : std::nullopt,
              c.time)
        << shown;
    EXPECT_EQ(format::hasDeliveredDateShape(c.text), c.dateShape) << shown;
    EXPECT_EQ(format::hasDeliveredTimeShape(c.text), c.timeShape) << shown;
  }
}

}  // namespace
}  // namespace zuved
