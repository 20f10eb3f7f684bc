// digit_layout.cpp - the display forms of digit strings and the digits stored for a display form.
#include "make/digit_layout.h"

#include "digit_string_layout.h"

namespace zuved::cli::make {
namespace {

namespace fmt = zuved::format;

// Lays out the digits that `next` gives (0 once they have run out) in
// `out`, by the reader's own layout of the format; false where it shows a
// null value.
template <class Next>
bool layOut(unsigned format, unsigned displayLen, const std::string& mask, Next& next,
            std::string& out) {
  out.clear();
  auto put = [&out](char c) { out.push_back(c); };
  const int shown = static_cast<int>(displayLen);
  switch (format) {
    case fmt::kDigitsPlain: return fmt::layPlainDigits(next, shown, put);
    case fmt::kDigitsDashed: fmt::layDashedDigits(next, shown, put); return true;
    case fmt::kDigitsPhone: fmt::layPhoneDigits(next, shown, put); return true;
    case fmt::kDigitsMask: {
      size_t m = 0;
      auto nextMaskChar = [&]() -> int16_t {
        return m < mask.size() ? static_cast<unsigned char>(mask[m++]) : 0;
      };
      fmt::layMaskedDigits(nextMaskChar, next, shown, put);
      return true;
    }
    default: return false;
  }
}

}  // namespace

DigitLayout::DigitLayout(unsigned format, unsigned displayLen, unsigned dataLen, std::string mask)
    : format_(format), displayLen_(displayLen), dataLen_(dataLen), mask_(std::move(mask)) {
  // The digit places are where a digit lands when the digits never run
  // out; a marker byte that no separator uses finds them.
  constexpr unsigned char kMarker = 1;
  auto endless = [] { return kMarker; };
  std::string full;
  layOut(format_, displayLen_, mask_, endless, full);
  pattern_ = full;
  places_.assign(full.size(), 0);
  for (size_t j = 0; j < full.size(); ++j) {
    if (static_cast<unsigned char>(full[j]) != kMarker) continue;
    places_[j] = 1;
    pattern_[j] = '0';
  }
}

bool DigitLayout::render(std::span<const unsigned char> stored, std::string& out) const {
  size_t at = 0;
  auto next = [&]() -> unsigned char { return at < stored.size() ? stored[at++] : 0; };
  return layOut(format_, displayLen_, mask_, next, out);
}

bool DigitLayout::parse(std::string_view form, std::span<unsigned char> out,
                        std::string& problem) const {
  const auto mismatch = [&] {
    problem = format_ == fmt::kDigitsPlain ? "is not " + std::to_string(displayLen_) + " digits"
                                           : "does not match the layout \"" + pattern_ + "\"";
    return false;
  };
  if (!showsValue()) {
    problem = "is given, but digit format " + std::to_string(format_) +
              " shows no value; leave the cell empty";
    return false;
  }
  if (form.size() != places_.size()) return mismatch();
  size_t count = 0;   // digit places seen
  size_t stored = 0;  // digits up to the last that is not a run-out blank
  for (size_t j = 0; j < form.size(); ++j) {
    if (!places_[j]) {
      if (form[j] != pattern_[j]) return mismatch();
      continue;
    }
    const char c = form[j];
    if (c == '\0') {
      problem = "holds a NUL byte";
      return false;
    }
    // A digit field stores digits, and blanks where they ran out.
    if ((c < '0' || c > '9') && c != ' ') {
      problem =
          "holds '" + std::string(1, c) + "' where the layout \"" + pattern_ + "\" has a digit";
      return false;
    }
    if (count < out.size()) out[count] = static_cast<unsigned char>(c);
    ++count;
    // Blanks after the last digit are the places the digits ran out before;
    // a plain form has no such places, a blank there is a stored character.
    if (c != ' ' || format_ == fmt::kDigitsPlain) stored = count;
  }
  if (stored > out.size()) {
    problem =
        "has " + std::to_string(stored) + " digits; the field holds " + std::to_string(dataLen_);
    return false;
  }
  for (size_t i = stored; i < out.size(); ++i) out[i] = 0;
  // The reader's own walk must give the form back; a form it cannot give is
  // refused rather than stored as something else.
  if (!render(std::span<const unsigned char>(out.data(), out.size()), scratch_) || scratch_ != form)
    return mismatch();
  return true;
}

}  // namespace zuved::cli::make
