// One field's cells into its stored bytes, for every field type, taking
// the text forms that `zuved export` prints:
//
//   text      the characters (export trims blanks, so stored blanks at the
//             ends do not come back)
//   digits    the display form of the field's format: "12345", "123-45-6789",
//             "(555)-123-4567", or the mask's layout
//   number    an integer in decimal; a float in any decimal or exponent form
//             ("12.50", "-3e-2", "nan", "inf")
//   date      "12/23/26" or its six characters "122326", a day of the
//             calendar in the order given; a time "23:59:00", a time of day
//   choice    one of the field's choice texts
//
// An empty cell is the field's empty form: zero bytes, or for an integer
// its empty pattern. A floating-point number has no empty form, and its
// empty cell is refused.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "make/digit_layout.h"
#include "make/schema.h"
#include "make/text_encoder.h"
#include "zuved/dates.h"

namespace zuved::cli::make {

class FieldCodec {
 public:
  // Dates are refused unless they name a day of the calendar in `dates`.
  FieldCodec(const FieldSchema& field, const TextEncoder& encoder,
             zuved::DateOrder dates = zuved::DateOrder::MonthDayYear);

  // Writes the field's bytes for `cell` into `out`, the field's dataLen
  // bytes, zero on entry. Returns false with the reason in `problem` (a
  // phrase that follows the quoted cell, or a sentence for an empty cell).
  bool encode(std::string_view cell, std::span<unsigned char> out, std::string& problem);

 private:
  bool encodeNumber(std::string_view cell, std::span<unsigned char> out, std::string& problem);
  bool encodeDateTime(std::span<unsigned char> out, std::string& problem);

  const FieldSchema& field_;
  const TextEncoder& encoder_;
  zuved::DateOrder dates_;
  DigitLayout digits_;
  std::unordered_map<std::string, unsigned char> choiceNumbers_;
  std::string choiceList_;  // for messages
  std::string bytes_;       // the cell in the code page, reused
};

}  // namespace zuved::cli::make
