// digit_formats.cpp - the digit-string layouts' names beside their format codes.
#include "zuved/digit_formats.h"

#include "database_format.h"

namespace zuved {
namespace {

// Pairs each digit layout's code with its name in one table, which the span, both lookups and the
// printed list all read, so a new entry reaches them all. Names match exactly, case included. An
// unknown code gives a null pointer and an unknown name gives nullopt.
constexpr DigitsFormatName kNames[] = {
    {format::kDigitsPlain, "plain"},
    {format::kDigitsDashed, "dashed"},
    {format::kDigitsPhone, "phone"},
    {format::kDigitsMask, "mask"},
};

}  // namespace

std::span<const DigitsFormatName> digitsFormatNames() noexcept { return kNames; }

const char* digitsFormatName(uint8_t code) noexcept {
  for (const DigitsFormatName& f : kNames)
    if (f.code == code) return f.name;
  return nullptr;
}

std::optional<uint8_t> digitsFormatCode(std::string_view name) noexcept {
  for (const DigitsFormatName& f : kNames)
    if (name == f.name) return f.code;
  return std::nullopt;
}

std::string digitsFormatList() {
  std::string list;
  for (const DigitsFormatName& f : kNames) {
    if (!list.empty()) list += ", ";
    list += f.name;
  }
  return list;
}

}  // namespace zuved
