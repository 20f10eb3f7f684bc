// digit_string_layout.h - how a digit string is laid out for display, written once
// for the filter, which shows it, and the maker's command, which stores the
// digits for a shown form.
//
//   kDigitsPlain   the digits as stored, displayLen of them
//   kDigitsDashed  ddd-dd-dddd
//   kDigitsPhone   (ddd)-ddd-dddd
//   kDigitsMask    a mask: each '0' a digit place, any other character itself
//
// Each layout takes the digits from `nextDigit()`, the next stored byte, 0
// once the digits have run out (a zero byte, or the end of the field's
// bytes); the places after that show as blanks. It hands the shown
// characters one by one to `put(char)`. Every other format shows no value.
//
// Header only and free of everything but the standard library.
#pragma once

#include <cstdint>

#include "database_format.h"

namespace zuved::format {

// Whether a digit string of this format shows a value at all.
inline constexpr bool digitsFormatShown(unsigned format) {
  return format == kDigitsPlain || format == kDigitsDashed || format == kDigitsPhone ||
         format == kDigitsMask;
}

// The display lengths and digit counts of the two fixed layouts.
inline constexpr int kDashedDisplayLen = 11;  // ddd-dd-dddd
inline constexpr int kDashedDigits = 9;
inline constexpr int kPhoneDisplayLen = 14;  // (ddd)-ddd-dddd
inline constexpr int kPhoneDigits = 10;

// The mask character that stands for a digit place.
inline constexpr char kMaskDigitPlace = '0';

// displayLen digits, all of them stored: false, the value shown as null,
// when they run out first.
template <class NextDigit, class Put>
constexpr bool layPlainDigits(NextDigit&& nextDigit, int displayLen, Put&& put) {
  for (int j = 0; j < displayLen; ++j) {
    const uint8_t b = nextDigit();
    if (b == 0) return false;
    put(static_cast<char>(b));
  }
  return true;
}

// ddd-dd-dddd: a dash at positions 3 and 6, which stay when the digits run
// out. A dash put at the last place is followed by one more digit. Returns
// the number of characters put.
template <class NextDigit, class Put>
constexpr int layDashedDigits(NextDigit&& nextDigit, int displayLen, Put&& put) {
  auto dashAt = [](int j) { return j == 3 || j == 6; };
  int j = 0;
  while (j < displayLen) {
    if (dashAt(j)) {
      put('-');
      ++j;
    }
    const uint8_t b = nextDigit();
    if (b == 0) {
      for (; j < displayLen; ++j) put(dashAt(j) ? '-' : ' ');
      break;
    }
    put(static_cast<char>(b));
    ++j;
  }
  return j;
}

// (ddd)-ddd-dddd: '(' first whatever the display length, ')' at 4, a dash
// at 5 and 9; the separators stay when the digits run out. Returns the
// number of characters put.
template <class NextDigit, class Put>
constexpr int layPhoneDigits(NextDigit&& nextDigit, int displayLen, Put&& put) {
  put('(');
  int j = 1;
  auto separators = [&] {
    if (j == 4) {
      put(')');
      ++j;
    }
    if (j == 5 || j == 9) {
      put('-');
      ++j;
    }
  };
  while (j < displayLen) {
    separators();
    const uint8_t b = nextDigit();
    if (b == 0) {
      while (j < displayLen) {
        separators();
        put(' ');
        ++j;
      }
      break;
    }
    put(static_cast<char>(b));
    ++j;
  }
  return j;
}

// A mask read through `nextMaskChar()`: its next character, 0 at its end,
// or -1 when it cannot be read. One mask character is read per display
// place, up to displayLen of them or the mask's end, whether or not the
// digits run out on the way; once they have, digit places show as blanks.
// Returns the number of characters put, or -1 when the mask cannot be read
// as far as the layout needs it.
template <class NextMaskChar, class NextDigit, class Put>
constexpr int layMaskedDigits(NextMaskChar&& nextMaskChar, NextDigit&& nextDigit, int displayLen,
                              Put&& put) {
  int j = 0;
  bool ranOut = false;
  while (j < displayLen) {
    const int16_t c = nextMaskChar();
    if (c == -1) return -1;
    if (c == 0) break;
    if (c != kMaskDigitPlace) {
      put(static_cast<char>(c));
    } else if (ranOut) {
      put(' ');
    } else if (const uint8_t b = nextDigit(); b != 0) {
      put(static_cast<char>(b));
    } else {
      ranOut = true;
      put(' ');
    }
    ++j;
  }
  return j;
}

}  // namespace zuved::format
