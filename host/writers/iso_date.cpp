// iso_date.cpp - dates as the database shows them into ISO 8601 form.
#include "iso_date.h"

#include "delivered_date_time.h"

namespace zuved::cli {
namespace {

// Century years are the edge case: 2000 is a leap year and 1900 is not, so a delivered 29 February
// of year 00 passes or fails by the century the pivot gives it.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must already be 1 to 12, since it indexes the array; toIsoDate tests it first and relies
// on || stopping there.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Which of the delivered text's pairs are the year, the month and the day.
struct Positions {
  size_t year, month, day;
};

// Indexes into the three pairs as delivered: for DayMonthYear the year is pair 2, the month pair 1
// and the day pair 0.
Positions positionsOf(DateOrder order) {
  switch (order) {
    case DateOrder::DayMonthYear: return {2, 1, 0};
    case DateOrder::YearMonthDay: return {0, 1, 2};
    case DateOrder::MonthDayYear: break;
  }
  return {2, 0, 1};
}

void putTwoDigits(int n, char* out) {
  out[0] = static_cast<char>('0' + n / 10);
  out[1] = static_cast<char>('0' + n % 10);
}

}  // namespace

std::optional<DateOrder> parseDateOrder(std::string_view name) {
  if (name == "mdy") return DateOrder::MonthDayYear;
  if (name == "dmy") return DateOrder::DayMonthYear;
  if (name == "ymd") return DateOrder::YearMonthDay;
  return std::nullopt;
}

bool hasDeliveredDateShape(std::string_view delivered) noexcept {
  return format::hasDeliveredDateShape(delivered);
}

bool toIsoDate(std::string_view delivered, const IsoDateRule& rule,
               char out[kIsoDateLength]) noexcept {
  const std::optional<format::DeliveredDate> date = format::parseDeliveredDate(delivered);
  if (!date) return false;
  const Positions at = positionsOf(rule.order);
  const int yy = date->pairs[at.year];
  // With a pivot of 50, 49 becomes 2049 and 50 becomes 1950.
  const int year = (yy < rule.centuryPivot ? 2000 : 1900) + yy;
  const int month = date->pairs[at.month];
  const int day = date->pairs[at.day];
  // Every check comes before the first write, so a refused date leaves `out` untouched.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
  putTwoDigits(year / 100, out);
  putTwoDigits(yy, out + 2);
  out[4] = '-';
  putTwoDigits(month, out + 5);
  out[7] = '-';
  putTwoDigits(day, out + 8);
  return true;
}

IsoDateRewriter::IsoDateRewriter(const Table& table, IsoDateRule rule) : rule_(rule) {
  size_t sourceCount = 0;
  for (const OutputColumn& c : table.columns) {
    // Room up to the highest source index in use: columns reading sources 4 and 1 need five
    // values.
    sourceCount = std::max(sourceCount, c.sourceIndex + 1);
    const zuved::Column& s = *c.source;
    const bool mayHoldDates = s.kind == zuved::ValueKind::String && s.width == 8 && s.extent == 8;
    // A source column may be output more than once; listing it twice would count its invalid dates
    // twice.
    bool seen = false;
    for (size_t i : dateColumns_) seen = seen || i == c.sourceIndex;
    if (mayHoldDates && !seen) dateColumns_.push_back(c.sourceIndex);
  }
  values_.resize(sourceCount);
  // Sized once here, so the buffers stay put while values point into them.
  texts_.resize(dateColumns_.size());
}

const zuved::Row& IsoDateRewriter::apply(const zuved::Row& row) {
  if (dateColumns_.empty()) return row;
  // A row may hold fewer values than the table refers to; date columns past its end are skipped.
  const size_t n = std::min(values_.size(), row.values.size());
  for (size_t i = 0; i < n; ++i) values_[i] = row.values[i];
  for (size_t k = 0; k < dateColumns_.size(); ++k) {
    const size_t i = dateColumns_[k];
    if (i >= n) continue;
    zuved::Value& v = values_[i];
    if (v.type != zuved::Value::Type::String || !hasDeliveredDateShape(v.text)) continue;
    if (toIsoDate(v.text, rule_, texts_[k].data())) {
      // The view points into this column's own buffer, which the next row's date overwrites.
      v.text = std::string_view(texts_[k].data(), kIsoDateLength);
    } else {
      ++invalid_;
    }
  }
  // The other fields come from the caller's row; only the values are redirected to the rewritten
  // copy.
  row_ = row;
  row_.values = std::span<const zuved::Value>(values_.data(), n);
  return row_;
}

std::string invalidDatesWarning(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " date was" : " dates were") +
         " not a calendar date and stayed as delivered";
}

}  // namespace zuved::cli
