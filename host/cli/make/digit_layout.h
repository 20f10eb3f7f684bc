// The display forms of digit strings, laid out by the reader's own rule
// (digit_string_layout.h), and their inverse: the digits stored for a
// display form.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "digit_string_layout.h"

namespace zuved::cli::make {

class DigitLayout {
 public:
  // `mask` (format kDigitsMask only) is the mask's code-page bytes, without its
  // zero byte.
  DigitLayout(unsigned format, unsigned displayLen, unsigned dataLen, std::string mask);

  // The form the reader shows for the field's stored bytes, in `out`; false
  // where it shows a null value.
  bool render(std::span<const unsigned char> stored, std::string& out) const;

  // Stores the digits of `form` (code-page bytes) into `out` (the field's
  // dataLen bytes, zero on entry). Returns false with a description in
  // `problem` when `form` is no display form of this field.
  bool parse(std::string_view form, std::span<unsigned char> out, std::string& problem) const;

  // The form with '0' in every digit place, for messages: "(000)-000-0000".
  const std::string& pattern() const { return pattern_; }
  // Whether the reader shows any value for this format.
  bool showsValue() const { return format::digitsFormatShown(format_); }

 private:
  unsigned format_;
  unsigned displayLen_;
  unsigned dataLen_;
  std::string mask_;
  std::string pattern_;
  std::string places_;           // per position of the full form: 1 where a digit goes
  mutable std::string scratch_;  // the check's rendering, kept to spare allocations
};

}  // namespace zuved::cli::make
