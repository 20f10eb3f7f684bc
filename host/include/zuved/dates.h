// Dates and times as the host library reads them from the text the filter
// delivers: a date is two digits, "/", two digits, "/", two digits, in the
// order the database was kept in, with a two-digit year; a time is
// "hh:mm:ss". One reader for every front end, so that the ISO text, the
// workbook's date cells, SQL and the DataFrame hold the same value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zuved {

enum class DateOrder : uint8_t { MonthDayYear, DayMonthYear, YearMonthDay };

// "mdy", "dmy" or "ymd"; nullopt for anything else.
std::optional<DateOrder> parseDateOrder(std::string_view name) noexcept;

inline constexpr int kDefaultCenturyPivot = 50;

struct DateRule {
  DateOrder order = DateOrder::MonthDayYear;
  // A two-digit year below the pivot is 20YY, any other 19YY; 0 puts every
  // year in the 1900s, 100 every year in the 2000s.
  int centuryPivot = kDefaultCenturyPivot;
  bool operator==(const DateRule&) const = default;
};

struct CalendarDate {
  int16_t year = 0;
  uint8_t month = 0;  // 1 to 12; 0: no date
  uint8_t day = 0;
  bool valid() const noexcept { return month != 0; }
  bool operator==(const CalendarDate&) const = default;
};

// The calendar date that `delivered` names by `rule`; nullopt when the text
// is not of the delivered shape or names no day of the calendar (leap
// years included).
std::optional<CalendarDate> readDate(std::string_view delivered, const DateRule& rule) noexcept;

// The seconds of the day that `delivered` ("hh:mm:ss") names; nullopt when
// it is not of that shape or is no time of day.
std::optional<int32_t> readTime(std::string_view delivered) noexcept;

// YYYY-MM-DD, and hh:mm:ss.
inline constexpr size_t kIsoDateLength = 10;
inline constexpr size_t kTimeLength = 8;
void writeIsoDate(const CalendarDate& date, char out[kIsoDateLength]) noexcept;
void writeTime(int32_t seconds, char out[kTimeLength]) noexcept;

// Days since 1970-01-01 (negative before), for frames and workbooks.
int64_t daysSinceEpoch(const CalendarDate& date) noexcept;

}  // namespace zuved
