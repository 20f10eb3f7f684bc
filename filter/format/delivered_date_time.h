// delivered_date_time.h - the text of a date or a time as the filter delivers
// it, written once for the filter, which builds it, and its readers, which
// take it apart: the six stored characters in three pairs with a separator
// between the pairs, "ab/cd/ef" for a date and "ab:cd:ef" for a time.
//
// Only the shape and the digits are the format's: which pair of a date is
// the year, the month or the day depends on how the database was kept, and
// whether the numbers make a calendar day or a clock time is left to the
// reader that knows.
//
// Header only and free of everything but the standard library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "database_format.h"

namespace zuved::format {

inline constexpr char kDateSeparator = '/';
inline constexpr char kTimeSeparator = ':';
// Where the separators stand in the delivered text, and where the pairs.
inline constexpr std::array<size_t, 2> kSeparatorAt = {2, 5};
inline constexpr std::array<size_t, 3> kPairAt = {0, 3, 6};

// Writes the delivered text of the six characters at `stored` to `out`
// (kDateTimeDisplayLen characters, no terminator).
inline constexpr void layDateTime(const uint8_t* stored, char separator, char* out) {
  // Written out place by place: the record loop lays out every date and
  // time this way.
  out[kPairAt[0]] = static_cast<char>(stored[0]);
  out[kPairAt[0] + 1] = static_cast<char>(stored[1]);
  out[kSeparatorAt[0]] = separator;
  out[kPairAt[1]] = static_cast<char>(stored[2]);
  out[kPairAt[1] + 1] = static_cast<char>(stored[3]);
  out[kSeparatorAt[1]] = separator;
  out[kPairAt[2]] = static_cast<char>(stored[4]);
  out[kPairAt[2] + 1] = static_cast<char>(stored[5]);
}

// Whether `text` is kDateTimeDisplayLen characters with `separator` where
// the separators stand; the pairs may hold anything.
inline constexpr bool hasDeliveredShape(std::string_view text, char separator) {
  return text.size() == kDateTimeDisplayLen && text[kSeparatorAt[0]] == separator &&
         text[kSeparatorAt[1]] == separator;
}
inline constexpr bool hasDeliveredDateShape(std::string_view text) {
  return hasDeliveredShape(text, kDateSeparator);
}
inline constexpr bool hasDeliveredTimeShape(std::string_view text) {
  return hasDeliveredShape(text, kTimeSeparator);
}

// The three two-digit numbers of a delivered text, in the order they stand;
// none when the shape is not the delivered one or a pair is not two digits.
inline constexpr std::optional<std::array<int, 3>> parseDeliveredPairs(std::string_view text,
                                                                       char separator) {
  if (!hasDeliveredShape(text, separator)) return std::nullopt;
  std::array<int, 3> pairs{};
  for (size_t pair = 0; pair < kPairAt.size(); ++pair) {
    const char tens = text[kPairAt[pair]];
    const char ones = text[kPairAt[pair] + 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return std::nullopt;
    pairs[pair] = (tens - '0') * 10 + (ones - '0');
  }
  return pairs;
}

// A date's pairs, in the order the database keeps year, month and day.
struct DeliveredDate {
  std::array<int, 3> pairs;
};
inline constexpr std::optional<DeliveredDate> parseDeliveredDate(std::string_view text) {
  const std::optional<std::array<int, 3>> pairs = parseDeliveredPairs(text, kDateSeparator);
  if (!pairs) return std::nullopt;
  return DeliveredDate{*pairs};
}

struct DeliveredTime {
  int hours, minutes, seconds;
};
inline constexpr std::optional<DeliveredTime> parseDeliveredTime(std::string_view text) {
  const std::optional<std::array<int, 3>> pairs = parseDeliveredPairs(text, kTimeSeparator);
  if (!pairs) return std::nullopt;
  return DeliveredTime{(*pairs)[0], (*pairs)[1], (*pairs)[2]};
}

}  // namespace zuved::format
