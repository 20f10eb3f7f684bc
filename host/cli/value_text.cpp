/*
 * Appends one value's text to a string the caller owns; a null appends nothing and returns false,
 * which tells it apart from an empty string.
 */
#include "value_text.h"

#include "number_text.h"

namespace zuved::cli {

bool appendValueText(const zuved::Value &value, const zuved::Column &column,
                     const ValueTextOptions &options, std::string &out) {
  char number[kNumberTextRoom];
  size_t len = 0;
  switch (value.type) {
    case zuved::Value::Type::Null:
      return false;
    case zuved::Value::Type::String:
      // Text goes straight to out, as its length has no fixed bound; numbers are built in the
      // buffer and appended once at the end.
      options.codePage->append(value.text, out);
      return true;
    case zuved::Value::Type::Int32:
      len = formatInt32(value.i32, number);
      break;
    case zuved::Value::Type::Float8:
      len = options.exact ? formatShortest(value.f64, number)
                          : formatFixed(value.f64, column.decimals(), number);
      break;
    case zuved::Value::Type::Float4:
      len = options.exact ? formatShortest(value.f32, number)
                          : formatFixed(static_cast<double>(value.f32), column.decimals(), number);
      break;
  }
  out.append(number, len);
  return true;
}

}  // namespace zuved::cli
