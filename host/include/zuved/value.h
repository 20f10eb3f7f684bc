// Columns and values as the host library hands them on.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuved/dates.h"

namespace zuved {

// How a column's values arrive; mirrors ColumnInfo.valueKind. Other covers a
// value kind the filter does not document; such values arrive as null.
// Int64 is no kind the filter delivers: it is a query result's column of
// integers beyond 32 bits (`zuved sql`).
enum class ValueKind : uint8_t { Int32, Float4, Float8, String, Other, Int64 };

const char* kindName(ValueKind kind) noexcept;

// What a column holds, from its field's type in the definition file: the
// one rule every output takes a column's meaning from.
enum class ColumnRole : uint8_t {
  Text,     // text (and the field types without a formatter of their own)
  Digits,   // a digit string, in its layout
  Integer,  // a whole number
  Float,    // a floating-point number
  Date,     // a date: its values carry their calendar date
  Time,     // a time: its values carry their seconds of the day
  Choice,   // one of the field's choice texts
  Empty,    // values that cannot be delivered; always null
};

// "text", "digits", "integer", "float", "date", "time", "choice", "empty".
const char* roleName(ColumnRole role) noexcept;

struct Column {
  std::string name;    // the field's name, bytes as stored (code page)
  uint32_t width = 0;  // display length
  ValueKind kind = ValueKind::Other;
  uint16_t rawValueKind = 0;  // ColumnInfo.valueKind as delivered
  uint16_t numberFormat = 0;  // meaningful for number columns only
  uint16_t extent = 0;
  uint16_t numberFlag = 0;
  ColumnRole role = ColumnRole::Empty;
  // A choice column: its field's choice texts in their order, bytes as
  // stored (repeats included).
  std::vector<std::string> choices;
  // The field has no bytes in the record (its data length is 0, as a
  // computed field's is): every value is null, whatever the filter makes of
  // nothing, and the role stays its field type's.
  bool zeroLength = false;
  // A digit string without a layout (plain digits): the filter hands its
  // value as null when the field holds no digit, and the host library gives
  // it as the empty digit string, "" (null only when empty values are asked
  // for as null, OpenOptions::emptyAsNull).
  bool plainDigits = false;

  bool isFloat() const noexcept { return kind == ValueKind::Float4 || kind == ValueKind::Float8; }
  // Digits after the point as the database shows the column: the extent of a
  // decimal number column (numberFormat 4), 0 for other float columns, -1 for
  // columns that are not floating point.
  int decimals() const noexcept;

  bool operator==(const Column&) const = default;
};

struct Value {
  // The numbers together, so that a writer tells a number by one range.
  enum class Type : uint8_t { Null, Int32, Float4, Float8, Int64, String };
  bool isNumber() const noexcept { return type >= Type::Int32 && type <= Type::Int64; }
  Type type = Type::Null;
  int32_t i32 = 0;
  float f32 = 0;
  // A Float8's value, or an Int64's (a query result's integer beyond 32
  // bits): one or the other, by the type, so that a value stays 48 bytes.
  union {
    double f64 = 0;
    int64_t i64;
  };
  std::string_view text;  // bytes as stored; valid during the row call only
  // A date column's value that names a calendar day, by the document's
  // date rule (not valid() for any other); a time column's value that is a
  // time of day, as its seconds (-1 for any other). The text stays as
  // delivered.
  CalendarDate date;
  int32_t seconds = -1;

  bool isNull() const noexcept { return type == Type::Null; }
};

// One delivered record.
struct Row {
  uint32_t index = 0;             // records delivered before this one
  uint32_t position = 0;          // data-file offset at which the scan for it began
  std::span<const Value> values;  // one per column, in column order
};

// Decodes the stored little-endian bytes of a float, whatever the machine's
// byte order. Inline and assembled in one expression, which the compiler
// makes one load where the machine's order is the same: it runs for every
// float of every record.
inline double decodeFloat8(const unsigned char* b) noexcept {
  const uint64_t bits = uint64_t{b[0]} | uint64_t{b[1]} << 8 | uint64_t{b[2]} << 16 |
                        uint64_t{b[3]} << 24 | uint64_t{b[4]} << 32 | uint64_t{b[5]} << 40 |
                        uint64_t{b[6]} << 48 | uint64_t{b[7]} << 56;
  return std::bit_cast<double>(bits);
}
inline float decodeFloat4(const unsigned char* b) noexcept {
  const uint32_t bits =
      uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return std::bit_cast<float>(bits);
}

}  // namespace zuved
