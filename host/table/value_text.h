// value_text.h - the text of one value as every text format shows it.
#pragma once

#include <string>

#include "number_text.h"
#include "zuved/code_page.h"
#include "zuved/value.h"

namespace zuved::table {

struct ValueTextOptions {
  const CodePage* codePage = nullptr;  // text and names; required
  bool exact = false;                  // shortest round-trip floats
};

// Appends the text of a value that is not null to `out`: strings converted
// to UTF-8 by the code page, integers in decimal, floats with the column's
// decimals (or shortest, when exact). Returns false for a null value, for
// which nothing is appended.
bool appendValueText(const zuved::Value& value, const zuved::Column& column,
                     const ValueTextOptions& options, std::string& out);

// The text of a number value (Int32, Int64, Float4, Float8) written to `out`, which
// has room for kNumberTextRoom bytes; returns its length. Inline: the
// writers call it for every number of every row.
inline size_t formatNumberValue(const zuved::Value& value, const zuved::Column& column,
                                const ValueTextOptions& options, char* out) noexcept {
  switch (value.type) {
    case zuved::Value::Type::Int32: return formatInt32(value.i32, out);
    case zuved::Value::Type::Int64: return formatInt64(value.i64, out);
    case zuved::Value::Type::Float8:
      return options.exact ? formatShortest(value.f64, out)
                           : formatFixed(value.f64, column.decimals(), out);
    case zuved::Value::Type::Float4:
      return options.exact ? formatShortest(value.f32, out)
                           : formatFixed(value.f32, column.decimals(), out);
    default: return 0;
  }
}

}  // namespace zuved::table
