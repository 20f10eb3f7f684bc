// Dates and times read from the delivered text into their parts, by order
// and century pivot.
#include "zuved/dates.h"

#include <gtest/gtest.h>

#include <string>

namespace zuved {
namespace {

// Runs delivered date and time texts through the readers and compares the parts, written back as
// ISO text, seconds of the day or day numbers. Each date case carries its own order and pivot,
// because the same text means different days under different rules. Text that names no real day or
// time must give nullopt, not a nearby value.
struct DateCase {
  const char* delivered;
  DateOrder order;
  int pivot;
  const char* iso;  // nullptr: not a calendar date
};

constexpr DateOrder MDY = DateOrder::MonthDayYear;
constexpr DateOrder DMY = DateOrder::DayMonthYear;
constexpr DateOrder YMD = DateOrder::YearMonthDay;

TEST(Dates, EveryOrderAndThePivot) {
  // A two-digit year below the pivot gets 2000 added, otherwise 1900, so pivot 0 puts every year
  // in 19YY and pivot 100 every year in 20YY. The leap check comes after that: 02/29/00 is good in
  // 2000 but not in 1900, which 100 divides and 400 does not.
  const DateCase cases[] = {
      {"12/31/99", MDY, 50, "1999-12-31"},
      {"01/02/03", MDY, 50, "2003-01-02"},
      {"01/02/03", DMY, 50, "2003-02-01"},
      {"01/02/03", YMD, 50, "2001-02-03"},
      {"31/12/99", DMY, 50, "1999-12-31"},
      {"99/12/31", YMD, 50, "1999-12-31"},
      // The pivot: below it 20YY, from it on 19YY.
      {"01/01/49", MDY, 50, "2049-01-01"},
      {"01/01/50", MDY, 50, "1950-01-01"},
      {"01/01/00", MDY, 0, "1900-01-01"},
      {"01/01/99", MDY, 100, "2099-01-01"},
      {"01/01/29", MDY, 30, "2029-01-01"},
      {"01/01/30", MDY, 30, "1930-01-01"},
      // Leap years, with the century that the pivot chose.
      {"02/29/00", MDY, 50, "2000-02-29"},
      {"02/29/00", MDY, 0, nullptr},
      {"02/29/04", MDY, 50, "2004-02-29"},
      {"02/29/01", MDY, 50, nullptr},
      {"02/28/01", MDY, 50, "2001-02-28"},
      // No calendar date, or not a delivered date at all.
      {"13/01/99", MDY, 50, nullptr},
      {"00/10/99", MDY, 50, nullptr},
      {"12/00/99", MDY, 50, nullptr},
      {"04/31/99", MDY, 50, nullptr},
      {"04/30/99", MDY, 50, "1999-04-30"},
      {"12/31/99", DMY, 50, nullptr},
      {"1a/01/99", MDY, 50, nullptr},
      {" 1/01/99", MDY, 50, nullptr},
      {"12:31:59", MDY, 50, nullptr},
      {"12/31/9", MDY, 50, nullptr},
      {"12/31/999", MDY, 50, nullptr},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(std::string(c.delivered) + " pivot " + std::to_string(c.pivot));
    const std::optional<CalendarDate> date = readDate(c.delivered, DateRule{c.order, c.pivot});
    if (c.iso == nullptr) {
      EXPECT_EQ(date, std::nullopt);
    } else {
      // An ASSERT, since the dereference below needs a value; a failure here ends the test and
      // skips the remaining cases.
      ASSERT_TRUE(date);
      // Exactly as long as the text, with no room for a terminating zero, so the string below is
      // built with its length.
      char out[kIsoDateLength];
      writeIsoDate(*date, out);
      EXPECT_EQ(std::string(out, kIsoDateLength), c.iso);
    }
  }
}

TEST(Dates, OrderNames) {
  EXPECT_EQ(parseDateOrder("mdy"), MDY);
  EXPECT_EQ(parseDateOrder("dmy"), DMY);
  EXPECT_EQ(parseDateOrder("ymd"), YMD);
  EXPECT_EQ(parseDateOrder("MDY"), std::nullopt);
}

TEST(Dates, TimesOfDayAndDayNumbers) {
  EXPECT_EQ(readTime("00:00:00"), 0);
  // 12 * 3600 + 34 * 60 + 56 = 45296.
  EXPECT_EQ(readTime("12:34:56"), 45296);
  EXPECT_EQ(readTime("23:59:59"), 86399);
  // One rule broken in each: hour past 23, minute past 59, second past 59, wrong separator,
  // one-digit hour, a letter among the digits.
  for (const char* no : {"24:00:00", "23:60:00", "23:00:60", "12/34/56", "1:00:00", "1a:00:00"})
    EXPECT_EQ(readTime(no), std::nullopt) << no;
  char time[kTimeLength];
  writeTime(45296, time);
  EXPECT_EQ(std::string(time, kTimeLength), "12:34:56");
  EXPECT_EQ(daysSinceEpoch({1970, 1, 1}), 0);
  EXPECT_EQ(daysSinceEpoch({1969, 12, 31}), -1);
  // 30 years of 365 days are 10950, the leap days of 1972 to 1996 add 7, January and February 2000
  // add 31 + 29: 11017.
  EXPECT_EQ(daysSinceEpoch({2000, 3, 1}), 11017);
  EXPECT_EQ(daysSinceEpoch({1900, 1, 1}), -25567);
}

}  // namespace
}  // namespace zuved
