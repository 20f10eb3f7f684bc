// value_text.cpp - the text of one value as every text format shows it.
#include "value_text.h"

#include "number_text.h"

namespace zuved::table {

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
