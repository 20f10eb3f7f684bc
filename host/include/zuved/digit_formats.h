// digit_formats.h - the layouts of a digit string by name, the one table of
// them: what every front end shows a digit field's layout as and reads it
// from ("plain", "dashed", "phone", "mask").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zuved {

struct DigitsFormatName {
  uint8_t code;      // the field record's format byte
  const char* name;  // as shown and as written in a schema
};

// Every named layout, in the order they are listed to a user.
std::span<const DigitsFormatName> digitsFormatNames() noexcept;

// The name of the layout `code` gives, or null when no layout has that code.
const char* digitsFormatName(uint8_t code) noexcept;

// The code of the layout named `name` (exactly, in lower case), or none.
std::optional<uint8_t> digitsFormatCode(std::string_view name) noexcept;

// The names as a list for messages: "plain, dashed, phone, mask".
std::string digitsFormatList();

}  // namespace zuved
