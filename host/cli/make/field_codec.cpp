// field_codec.cpp - a field's cell text into its stored bytes, for every field type.
#include "make/field_codec.h"

#include <charconv>
#include <cstring>

#include "delivered_date_time.h"
#include "make/make_error.h"
#include "zuved/dates.h"
#include "zuved/maker/number_encoding.h"

namespace zuved::cli::make {
namespace {

// Succeeds only when the number takes up the entire text. For "12x" the result is false while ec
// stays clear, so callers can tell malformed text from a number that is out of range.
template <class T>
bool parseWhole(std::string_view text, T& value, std::errc& ec) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  ec = result.ec;
  return result.ec == std::errc() && result.ptr == end;
}

const char* dateOrderName(zuved::DateOrder order) {
  switch (order) {
    case zuved::DateOrder::MonthDayYear: return "month/day/year";
    case zuved::DateOrder::DayMonthYear: return "day/month/year";
    case zuved::DateOrder::YearMonthDay: return "year/month/day";
  }
  return "";
}

}  // namespace

FieldCodec::FieldCodec(const FieldSchema& field, const TextEncoder& encoder, zuved::DateOrder dates)
    : field_(field),
      encoder_(encoder),
      dates_(dates),
      digits_(field.format, field.displayLen, field.dataLen, field.mask) {
  // Choices are numbered from 1 because a zero byte stands for the empty choice. emplace keeps the
  // entry already there, so for the list A, B, A the text A is stored as 1.
  for (size_t i = 0; i < field.choices.size(); ++i) {
    // The first of equal texts is the one a lookup finds; export shows the
    // others as the same text, so nothing is lost.
    choiceNumbers_.emplace(field.choices[i], static_cast<unsigned char>(i + 1));
  }
  // Only the first 12 choices go into the message text, followed by "..." when there are more.
  constexpr size_t kListed = 12;
  for (size_t i = 0; i < field.choices.size() && i < kListed; ++i) {
    if (i > 0) choiceList_ += ", ";
    choiceList_ += shown(field.choices[i]);
  }
  if (field.choices.size() > kListed) choiceList_ += ", ...";
}

// Expects `out` to be zero on entry: an empty cell returns without writing, and a short text
// leaves the bytes after it as they were. Numbers branch off first because their empty cell is not
// simply left as zero bytes, and they are parsed from the cell itself rather than from its encoded
// form in bytes_.
bool FieldCodec::encode(std::string_view cell, std::span<unsigned char> out, std::string& problem) {
  if (field_.kind == FieldKind::Number) return encodeNumber(cell, out, problem);
  if (cell.empty()) return true;  // zero bytes: the empty text, digits, date, time or choice
  if (!encoder_.encode(cell, bytes_, problem)) return false;
  // A NUL inside the value could not be told from the zero bytes that follow a short text.
  if (bytes_.find('\0') != std::string::npos) {
    problem = "holds a NUL byte";
    return false;
  }
  switch (field_.kind) {
    case FieldKind::Text:
      // The length is that of the encoded bytes, not of the cell as given. A text may fill the
      // field completely, and then no zero byte follows it.
      if (bytes_.size() > out.size()) {
        problem = "is " + std::to_string(bytes_.size()) + " characters long; the field holds " +
                  std::to_string(out.size());
        return false;
      }
      std::memcpy(out.data(), bytes_.data(), bytes_.size());
      return true;
    case FieldKind::Digits: return digits_.parse(bytes_, out, problem);
    case FieldKind::Date:
    case FieldKind::Time: return encodeDateTime(out, problem);
    case FieldKind::Choice: {
      // The lookup uses the encoded bytes, so the keys taken from the schema's choices have to be
      // in that same encoding.
      const auto found = choiceNumbers_.find(bytes_);
      if (found == choiceNumbers_.end()) {
        problem = "is not one of the choices " + choiceList_;
        return false;
      }
      out[0] = found->second;
      return true;
    }
    case FieldKind::Number: break;
  }
  return false;
}

bool FieldCodec::encodeNumber(std::string_view cell, std::span<unsigned char> out,
                              std::string& problem) {
  // Eight bytes mean a double whatever the storage says. At other lengths storage 0 means an
  // integer, and any other storage a 4-byte float.
  const bool integer = field_.storage == 0 && field_.dataLen != 8;
  if (cell.empty()) {
    if (integer) {
      maker::encodeEmptyInteger(out);
      return true;
    }
    problem = "a floating-point number has no empty form; write a number such as 0";
    return false;
  }
  std::errc ec{};
  if (integer) {
    int64_t value = 0;
    const bool parsed = parseWhole(cell, value, ec);
    // An out-of-range number passes this test on purpose, to get the message below that states the
    // limits.
    if (!parsed && ec != std::errc::result_out_of_range) {
      problem = "is not a whole number";
      return false;
    }
    const auto width = static_cast<unsigned>(out.size());
    const int64_t lo = maker::integerMin(width);
    const int64_t hi = maker::integerMax(width);
    // On overflow from_chars leaves value at 0, which could lie within the limits, so !parsed has
    // to be tested as well.
    if (!parsed || value < lo || value > hi) {
      problem = "does not fit a " + std::to_string(width) + "-byte integer (" + std::to_string(lo) +
                " to " + std::to_string(hi) + ")";
      return false;
    }
    maker::encodeInteger(value, out);
    return true;
  }
  if (field_.dataLen == 8) {
    double value = 0;
    if (!parseWhole(cell, value, ec)) {
      problem = ec == std::errc::result_out_of_range
                    ? "does not fit an 8-byte floating-point number"
                    : "is not a number";
      return false;
    }
    // first<8>() requires `out` to have at least 8 bytes; dataLen is 8 here, and `out` is expected
    // to be that long.
    maker::encodeDouble(value, out.first<8>());
    return true;
  }
  // Read as a float directly, so that the text rounds once, as export's
  // text of a 4-byte float was made from the float itself.
  float value = 0;
  if (!parseWhole(cell, value, ec)) {
    problem = ec == std::errc::result_out_of_range ? "does not fit a 4-byte floating-point number"
                                                   : "is not a number";
    return false;
  }
  maker::encodeFloat(value, out.first<4>());
  return true;
}

// Works on the encoded cell that encode() left in bytes_ and may shorten it in place. Both
// accepted spellings are brought to the same six characters, checked as a date or time, and stored
// without separators.
bool FieldCodec::encodeDateTime(std::span<unsigned char> out, std::string& problem) {
  const char separator =
      field_.kind == FieldKind::Date ? format::kDateSeparator : format::kTimeSeparator;
  std::string_view six;
  if (format::hasDeliveredShape(bytes_, separator)) {
    // The later separator goes first, so that the index of the earlier one still holds: "12/23/26"
    // becomes "12/2326", then "122326". The view is taken only after both erasures, since they
    // change the string it points into.
    bytes_.erase(format::kSeparatorAt[1], 1);
    bytes_.erase(format::kSeparatorAt[0], 1);
    six = bytes_;
  } else if (bytes_.size() == format::kDateTimeStoredLen &&
             bytes_.find(separator) == std::string::npos) {
    six = bytes_;
  } else {
    const char* example = field_.kind == FieldKind::Date ? "\"12/23/26\" or \"122326\""
                                                         : "\"23:59:00\" or \"235900\"";
    problem =
        std::string("is not six characters; a ") + kindName(field_.kind) + " is written " + example;
    return false;
  }
  // Stored as the reader shows it: month, day and year; hours, minutes
  // and seconds. A text that names no day or time of day is no value a
  // database holds.
  std::string shown(six.substr(0, 2));
  shown += separator;
  shown += six.substr(2, 2);
  shown += separator;
  shown += six.substr(4, 2);
  // The separators are put back so that both spellings go through the same check. The date order
  // decides only whether the text is accepted: "13/01/26" is a day in day/month/year order but not
  // in month/day/year order.
  if (field_.kind == FieldKind::Date
          ? !zuved::readDate(shown, zuved::DateRule{dates_, zuved::DateRule{}.centuryPivot})
          : !zuved::readTime(shown)) {
    problem = field_.kind == FieldKind::Date
                  ? std::string("is not a day of the calendar in the order ") +
                        dateOrderName(dates_) + " (--date-order)"
                  : "is not a time of day (hours 00-23, minutes and seconds 00-59)";
    return false;
  }
  // The characters are stored in the order the cell gave them; nothing is rearranged to suit the
  // date order.
  std::memcpy(out.data(), six.data(), format::kDateTimeStoredLen);
  return true;
}

}  // namespace zuved::cli::make
