// Dates in ISO 8601 form. The filter delivers a date as two digits, "/",
// two digits, "/", two digits, in the order the database was kept in; this
// turns such a text into YYYY-MM-DD.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "writer.h"
#include "zuved/value.h"

namespace zuved::cli {

enum class DateOrder : uint8_t { MonthDayYear, DayMonthYear, YearMonthDay };

// "mdy", "dmy" or "ymd"; nullopt for anything else.
std::optional<DateOrder> parseDateOrder(std::string_view name);

struct IsoDateRule {
  DateOrder order = DateOrder::MonthDayYear;
  // A two-digit year below the pivot is 20YY, any other 19YY; 0 puts every
  // year in the 1900s, 100 every year in the 2000s.
  int centuryPivot = 50;
};

inline constexpr int kDefaultCenturyPivot = 50;
inline constexpr size_t kIsoDateLength = 10;

// True when `delivered` has the delivered shape: 8 bytes, "/" at 2 and 5.
bool hasDeliveredDateShape(std::string_view delivered) noexcept;

// Writes YYYY-MM-DD into `out` and returns true when `delivered` is a
// delivered date whose six characters are digits naming a real calendar
// day (leap years included); otherwise returns false and writes nothing.
bool toIsoDate(std::string_view delivered, const IsoDateRule& rule,
               char out[kIsoDateLength]) noexcept;

// Rewrites the dates of each row before a writer sees it, so that every
// format gets the same ISO text. The filter describes dates as string
// columns 8 wide with room for 8 characters, so only such columns are
// looked at, and in them only values of the delivered date shape; a time
// ("hh:mm:ss") keeps its form. A date that is not a calendar date stays as
// delivered and is counted.
class IsoDateRewriter {
 public:
  IsoDateRewriter(const Table& table, IsoDateRule rule);

  // The row with its dates rewritten; valid until the next call.
  const zuved::Row& apply(const zuved::Row& row);
  uint64_t invalidCount() const noexcept { return invalid_; }
  // Dates counted by another rewriter of the same table, for rows read
  // apart from this one.
  void addInvalid(uint64_t count) noexcept { invalid_ += count; }
  const IsoDateRule& rule() const noexcept { return rule_; }

 private:
  IsoDateRule rule_;
  std::vector<size_t> dateColumns_;  // source indexes
  std::vector<zuved::Value> values_;
  std::vector<std::array<char, kIsoDateLength>> texts_;  // one per date column
  zuved::Row row_;
  uint64_t invalid_ = 0;
};

// The warning for `count` dates left as delivered.
std::string invalidDatesWarning(uint64_t count);

}  // namespace zuved::cli
