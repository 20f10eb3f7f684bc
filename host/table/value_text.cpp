// value_text.cpp - the text of one value as every text format shows it.
#include "value_text.h"

#include "number_text.h"

namespace zuved::table {

size_t formatNumberValue(const zuved::Value& value, const zuved::Column& column,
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

bool appendValueText(const zuved::Value& value, const zuved::Column& column,
                     const ValueTextOptions& options, std::string& out) {
  switch (value.type) {
    case zuved::Value::Type::Null: return false;
    case zuved::Value::Type::String: options.codePage->append(value.text, out); return true;
    default: {
      char number[kNumberTextRoom];
      out.append(number, formatNumberValue(value, column, options, number));
      return true;
    }
  }
}

}  // namespace zuved::table
