// ascii_case.h - ASCII letters folded and compared without regard to case,
// the one rule for every name the system matches that way (file names,
// column names, SQL names and keywords). Bytes other than 'A' to 'Z' are
// left as they are, whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace zuved {

inline constexpr char asciiLower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = asciiLower(c);
  return lower;
}

inline constexpr bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

}  // namespace zuved
