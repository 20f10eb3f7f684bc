// name_style.h - the form --names gives the table and column names of an
// SQL output, the one renaming every SQL target calls (through sqlNames).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuved::table {

enum class NameStyle : uint8_t {
  AsIs,   // the names as the database has them
  Lower,  // lower-cased
  Snake,  // lower-cased, each run of other than letters and digits one '_'
};

// "as-is", "lower" or "snake"; nullopt for anything else.
std::optional<NameStyle> parseNameStyle(std::string_view name);
// The option value that names `style`.
std::string_view nameStyleName(NameStyle style) noexcept;

// `name` (UTF-8) in `style`. Lower-casing folds ASCII and the letters of
// the Latin, Greek and Cyrillic alphabets that single-byte code pages hold
// (each stays two bytes in UTF-8); anything else, and bytes that are not
// UTF-8, stay as they are. For snake, a letter is an ASCII letter or any
// character beyond ASCII (every SQL dialect takes those in a bare name),
// a digit is 0 to 9; every run of other characters is one '_', none at
// either end, and a name that begins with a digit gets a '_' before it. A
// name of no letter or digit becomes empty.
std::string styledName(std::string_view name, NameStyle style);

}  // namespace zuved::table
