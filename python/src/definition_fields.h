// What the definition file says about each field beyond the column
// descriptions the filter hands on: its type and its digit layout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zuved::python {

enum class FieldType : uint8_t {
  Other = 0,
  Text = 1,
  Digits = 2,
  Number = 3,
  Date = 4,
  Time = 5,
  Choice = 8,
};

struct FieldLayout {
  FieldType type = FieldType::Other;
  uint8_t rawType = 0;
  uint8_t displayLen = 0;
  uint8_t subtype = 0;  // numbers: storage kind; digit strings: mask offset
  uint8_t format = 0;   // digit strings: the layout
  uint8_t dataLen = 0;
  bool maskFound = false;
  std::string mask;  // format 127: the mask's bytes as stored
};

// The fields of a definition file, in field-table order; empty when the
// field table cannot be read whole. Never reads outside `definition`.
std::vector<FieldLayout> readFieldLayouts(std::span<const unsigned char> definition);

}  // namespace zuved::python
