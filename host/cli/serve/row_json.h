// A record's values as JSON, each written as `zuved export -f json` writes
// it: numbers as JSON numbers with the column's decimals, null for an empty
// value and for a float that JSON has no number for, text through the code
// page (with --encoding raw, a byte above 127 as the code point of its
// number).
#pragma once

#include <string>
#include <string_view>

#include "escaping.h"
#include "value_text.h"
#include "zuved/code_page.h"
#include "zuved/value.h"

namespace zuved::cli::serve {

// Text as the JSON export means it: through a code page it is UTF-8
// already; raw bytes above 127 stand for the code points of their numbers,
// which this gives as UTF-8.
std::string shownAsUtf8(std::string_view text, const CodePage& page);

void appendJsonValue(const zuved::Value& value, const zuved::Column& column,
                     const table::ValueTextOptions& options, std::string& out);

}  // namespace zuved::cli::serve
