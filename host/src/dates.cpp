// dates.cpp - the delivered date and time texts read into their parts.
#include "zuved/dates.h"

#include "delivered_date_time.h"

namespace zuved {
namespace {

// Reads delivered date and time texts into checked values and writes them back as ISO text or day
// numbers. readDate() picks year, month and day by the rule's order, widens the year and refuses
// days the calendar does not have. The writers do no checks of their own and expect values in the
// ranges the readers return.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  // `month` must be 1 to 12, since it indexes the table; readDate() tests the month first.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Which of the delivered text's three two-digit fields holds what.
struct Fields {
  int year, month, day;
};

Fields fieldsOf(const std::array<int, 3>& f, DateOrder order) {
  switch (order) {
    case DateOrder::DayMonthYear: return {f[2], f[1], f[0]};
    case DateOrder::YearMonthDay: return {f[0], f[1], f[2]};
    case DateOrder::MonthDayYear: break;
  }
  return {f[2], f[0], f[1]};
}

// Holds for 0 to 99 only, and writes no terminator.
void twoDigits(int n, char* out) {
  out[0] = static_cast<char>('0' + n / 10);
  out[1] = static_cast<char>('0' + n % 10);
}

}  // namespace

std::optional<DateOrder> parseDateOrder(std::string_view name) noexcept {
  if (name == "mdy") return DateOrder::MonthDayYear;
  if (name == "dmy") return DateOrder::DayMonthYear;
  if (name == "ymd") return DateOrder::YearMonthDay;
  return std::nullopt;
}

std::optional<CalendarDate> readDate(std::string_view delivered, const DateRule& rule) noexcept {
  const std::optional<format::DeliveredDate> f = format::parseDeliveredDate(delivered);
  if (!f) return std::nullopt;
  const Fields at = fieldsOf(f->pairs, rule.order);
  // With a pivot of 50, the year 49 becomes 2049 and 50 becomes 1950.
  const int year = (at.year < rule.centuryPivot ? 2000 : 1900) + at.year;
  if (at.month < 1 || at.month > 12 || at.day < 1 || at.day > daysInMonth(year, at.month))
    return std::nullopt;
  return CalendarDate{static_cast<int16_t>(year), static_cast<uint8_t>(at.month),
                      static_cast<uint8_t>(at.day)};
}

std::optional<int32_t> readTime(std::string_view delivered) noexcept {
  const std::optional<format::DeliveredTime> t = format::parseDeliveredTime(delivered);
  if (!t || t->hours > 23 || t->minutes > 59 || t->seconds > 59) return std::nullopt;
  return t->hours * 3600 + t->minutes * 60 + t->seconds;
}

void writeIsoDate(const CalendarDate& date, char out[kIsoDateLength]) noexcept {
  twoDigits(date.year / 100, out);
  twoDigits(date.year % 100, out + 2);
  out[4] = '-';
  twoDigits(date.month, out + 5);
  out[7] = '-';
  twoDigits(date.day, out + 8);
}

void writeTime(int32_t seconds, char out[kTimeLength]) noexcept {
  twoDigits(seconds / 3600, out);
  out[2] = ':';
  // 3725 seconds give 01:02:05, as 3725 / 60 is 62 and 62 % 60 is 2.
  twoDigits(seconds / 60 % 60, out + 3);
  out[5] = ':';
  twoDigits(seconds % 60, out + 6);
}

int64_t daysSinceEpoch(const CalendarDate& date) noexcept {
  // The days-from-civil count of the proleptic Gregorian calendar.
  const int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  // Rounds down for negative years too, which keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Years are counted from March, so the leap day falls at the end: March is 0 and February 11.
  const int64_t mp = (date.month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 is
  // 0.
  return era * 146097 + doe - 719468;
}

}  // namespace zuved
