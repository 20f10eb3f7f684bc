// Values as JSON, by the JSON export's rules.
#include "row_json.h"

#include <cmath>

#include "escaping.h"
#include "number_text.h"

namespace zuved::cli::serve {

std::string shownAsUtf8(std::string_view text, const CodePage& page) {
  if (!page.isRaw()) return std::string(text);
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // A byte from 0x80 to 0xFF takes two bytes in UTF-8: its top two bits go into the first, its
      // low six into the second. 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void appendJsonValue(const zuved::Value& v, const zuved::Column& column,
                     const table::ValueTextOptions& options, std::string& out) {
  using T = zuved::Value::Type;
  // Tested ahead of the number branch, since a NaN or an infinity has a float type too and would
  // be formatted there as a number.
  const bool nonFinite = (v.type == T::Float8 && !std::isfinite(v.f64)) ||
                         (v.type == T::Float4 && !std::isfinite(v.f32));
  if (v.type == T::Null || nonFinite) {
    out += "null";
    return;
  }
  if (v.isNumber()) {
    char number[table::kNumberTextRoom];
    out.append(number, table::formatNumberValue(v, column, options, number));
    return;
  }
  std::string text;
  table::appendValueText(v, column, options, text);
  table::appendJsonString(out, text, options.codePage->isRaw());
}

}  // namespace zuved::cli::serve
