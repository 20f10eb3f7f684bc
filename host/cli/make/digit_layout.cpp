// digit_layout.cpp - the display forms of digit strings and the digits stored for a display form.
#include "make/digit_layout.h"

namespace zuved::cli::make {
namespace {

// Each walk takes the digits from `next`, a callable giving the next stored
// byte and 0 once they have run out, and builds the form in `out`.

template <class Next>
bool plain(Next& next, unsigned displayLen, std::string& out) {
  out.clear();
  for (unsigned j = 0; j < displayLen; ++j) {
    const unsigned char b = next();
    if (b == 0) return false;
    out.push_back(static_cast<char>(b));
  }
  return true;
}

template <class Next>
void hyphenated(Next& next, unsigned displayLen, std::string& out) {
  auto isHyphen = [](unsigned j) { return j == 3 || j == 6; };
  out.clear();
  while (out.size() < displayLen) {
    if (isHyphen(static_cast<unsigned>(out.size()))) out.push_back('-');
    const unsigned char b = next();
    if (b == 0) {
      while (out.size() < displayLen)
        out.push_back(isHyphen(static_cast<unsigned>(out.size())) ? '-' : ' ');
      break;
    }
    out.push_back(static_cast<char>(b));
  }
}

template <class Next>
void phone(Next& next, unsigned displayLen, std::string& out) {
  out.assign(1, '(');
  auto separators = [&] {
    if (out.size() == 4) out.push_back(')');
    if (out.size() == 5 || out.size() == 9) out.push_back('-');
  };
  while (out.size() < displayLen) {
    separators();
    const unsigned char b = next();
    if (b == 0) {
      while (out.size() < displayLen) {
        separators();
        out.push_back(' ');
      }
      break;
    }
    out.push_back(static_cast<char>(b));
  }
}

template <class Next>
void masked(Next& next, unsigned displayLen, const std::string& mask, std::string& out) {
  out.clear();
  size_t m = 0;
  while (out.size() < displayLen && m < mask.size()) {
    const char c = mask[m++];
    if (c != '0') {
      out.push_back(c);
      continue;
    }
    const unsigned char b = next();
    if (b == 0) {
      out.push_back(' ');
      while (out.size() < displayLen && m < mask.size()) {
        const char rest = mask[m++];
        out.push_back(rest == '0' ? ' ' : rest);
      }
      break;
    }
    out.push_back(static_cast<char>(b));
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
  switch (format_) {
    case 0: plain(endless, displayLen_, full); break;
    case 3: hyphenated(endless, displayLen_, full); break;
    case 4: phone(endless, displayLen_, full); break;
    case 127: masked(endless, displayLen_, mask_, full); break;
    default: break;
  }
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
  switch (format_) {
    case 0: return plain(next, displayLen_, out);
    case 3: hyphenated(next, displayLen_, out); return true;
    case 4: phone(next, displayLen_, out); return true;
    case 127: masked(next, displayLen_, mask_, out); return true;
    default: out.clear(); return false;
  }
}

bool DigitLayout::parse(std::string_view form, std::span<unsigned char> out,
                        std::string& problem) const {
  const auto mismatch = [&] {
    problem = format_ == 0 ? "is not " + std::to_string(displayLen_) + " digits"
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
    if (count < out.size()) out[count] = static_cast<unsigned char>(c);
    ++count;
    // Blanks after the last digit are the places the digits ran out before;
    // a plain form has no such places, a blank there is a stored character.
    if (c != ' ' || format_ == 0) stored = count;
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
