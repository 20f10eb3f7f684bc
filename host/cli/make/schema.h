// The fields of a database to be made, as a schema file describes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuved::cli::make {

enum class FieldKind : uint8_t { Text, Digits, Number, Date, Time, Choice };

const char* kindName(FieldKind kind) noexcept;

struct FieldSchema {
  std::string name;        // as written in the schema (UTF-8): the rows' header
  std::string storedName;  // in the database's code page
  FieldKind kind = FieldKind::Text;
  uint8_t displayLen = 0;
  uint8_t dataLen = 0;
  uint8_t storage = 0;               // numbers: 0 integer, 1 and 2 floating point
  uint8_t splitLen = 0;              // numbers: digits before the point
  uint8_t format = 0;                // digit strings
  std::string mask;                  // format 127, code-page bytes without the zero byte
  std::vector<std::string> choices;  // code-page bytes, choice 1 first
  // Bytes of the field record that carry no meaning, written as given.
  uint8_t spare8 = 0;
  uint8_t spare11 = 0;
  uint8_t spare12 = 0;
  uint8_t fieldClass = 0;
  uint16_t spare14 = 0;
};

struct Schema {
  std::vector<FieldSchema> fields;
};

}  // namespace zuved::cli::make
