// value_text.h - the text of one value as every text format shows it.
#pragma once

#include <string>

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
// has room for kNumberTextRoom bytes; returns its length.
size_t formatNumberValue(const zuved::Value& value, const zuved::Column& column,
                         const ValueTextOptions& options, char* out) noexcept;

}  // namespace zuved::table
