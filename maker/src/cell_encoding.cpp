// cell_encoding.cpp - cells as numbers, choice numbers, characters or raw bytes.
#include "cell_encoding.h"

#include <algorithm>
#include <variant>

#include "zuved/maker/build_error.h"
#include "zuved/maker/number_encoding.h"

namespace zuved::maker::detail {

// Turns one cell's value into stored bytes, written straight into the part of the record that its
// CellTarget describes. encodeCell is the way in and looks at the cell first: raw bytes are copied
// whatever the field's type, and otherwise the record's type picks the number, choice or character
// path. On the number path the cell's kind, the storage kind and the field's width together settle
// the final form. Refusals go through CellTarget::refuse, which throws BuildError with the field's
// label in front.
std::string fieldLabel(const std::string& name, size_t index) {
  return name.empty() ? "field " + std::to_string(index + 1) : "field " + name;
}

void CellTarget::refuse(const std::string& what) const {
  throw BuildError(fieldLabel(name, index) + ": " + what);
}

namespace {

bool floatKind(const FieldRecord& rec) {
  return rec.subtype == kStorageFloat || rec.subtype == kStorageFloatAlt;
}

bool integerKind(const FieldRecord& rec) { return rec.subtype == kStorageInteger; }

// ---- Number fields ----------------------------------------------------------

// A double in 8 bytes, a float in the first 4 of 4 to 7.
void encodeFloating(double value, const CellTarget& t) {
  const size_t len = t.bytes.size();
  if (len == 8) {
    encodeDouble(value, t.bytes.first<8>());
  } else if (len >= 4) {
    // Rounds to the nearest float, so 0.1 loses precision here. Bytes past the fourth are not
    // touched.
    encodeFloat(static_cast<float>(value), t.bytes.first<4>());
  } else {
    t.refuse("a floating-point field needs 4 or 8 bytes, not " + std::to_string(len));
  }
}

// Only integers of 1, 2 and 4 bytes have an empty pattern. An 8-byte integer field holds a double
// and is refused with the floats; a width such as 3 passes this test and is refused by
// encodeEmptyInteger.
void encodeEmptyNumber(const CellTarget& t) {
  if (!integerKind(t.record) || t.bytes.size() == 8) {
    t.refuse("a floating-point field has no empty form");
  }
  encodeEmptyInteger(t.bytes);
}

// An integer field of 8 bytes holds a double, as a float field does.
void encodeWholeNumber(int64_t value, const CellTarget& t) {
  if (integerKind(t.record) && t.bytes.size() != 8) {
    try {
      encodeInteger(value, t.bytes);
    } catch (const BuildError& e) {
      // encodeInteger knows the number and its range but not the field, so its message is thrown
      // again with the label added.
      t.refuse(e.what());
    }
  } else if (integerKind(t.record) || floatKind(t.record)) {
    // Large numbers may be rounded: a double is exact up to 2^53, a 4-byte float only up to 2^24,
    // so 16777217 is stored there as 16777216.
    encodeFloating(static_cast<double>(value), t);
  } else {
    t.refuse("storage kinds above 2 take raw bytes only");
  }
}

// A float cell is written as the double it converts to exactly.
void encodeFractional(double value, const CellTarget& t) {
  if (floatKind(t.record)) {
    encodeFloating(value, t);
  } else if (integerKind(t.record) && t.bytes.size() == 8) {
    encodeDouble(value, t.bytes.first<8>());
  } else {
    // The cell's kind decides, not its value: even 2.0 is refused by a 4-byte integer field.
    t.refuse("a floating-point value does not fit an integer field");
  }
}

void encodeNumber(const Cell::Content& content, const CellTarget& t) {
  if (std::holds_alternative<Cell::Empty>(content)) {
    encodeEmptyNumber(t);
  } else if (const auto* i = std::get_if<int64_t>(&content)) {
    encodeWholeNumber(*i, t);
  } else if (const auto* d = std::get_if<double>(&content)) {
    encodeFractional(*d, t);
  } else if (const auto* f = std::get_if<float>(&content)) {
    encodeFractional(static_cast<double>(*f), t);
  } else {
    t.refuse("a number field takes a number, not text");
  }
}

// ---- Choice fields ----------------------------------------------------------

uint8_t choiceNumber(const std::string& text, const CellTarget& t) {
  if (!t.choices) {
    t.refuse("its choice entry has no list of texts to look \"" + text + "\" up in");
  }
  const auto it = std::find(t.choices->begin(), t.choices->end(), text);
  if (it == t.choices->end()) {
    t.refuse("\"" + text + "\" is not one of its choices");
  }
  // Choice numbers start at 1 because 0 is the empty choice: in a list of "red" and "blue", "blue"
  // is found at index 1 and stored as 2. If a text occurs twice, the first one wins.
  return static_cast<uint8_t>(it - t.choices->begin() + 1);
}

void encodeChoice(const Cell::Content& content, const CellTarget& t) {
  if (t.bytes.empty()) t.refuse("a choice field needs at least one byte");
  if (std::holds_alternative<Cell::Empty>(content)) {
    t.bytes[0] = 0;
  } else if (const auto* i = std::get_if<int64_t>(&content)) {
    // The number is checked against the byte's range only, not against the list of texts, so it
    // also works for an entry whose texts are unknown.
    if (*i < 0 || *i > 255) t.refuse("a choice number lies in 0 to 255");
    t.bytes[0] = static_cast<uint8_t>(*i);
  } else if (const auto* s = std::get_if<std::string>(&content)) {
    t.bytes[0] = choiceNumber(*s, t);
  } else {
    t.refuse("a choice field takes a choice number or text");
  }
}

// ---- Character fields -------------------------------------------------------

// Text, digits, date, time and the types without a formatter.
void encodeCharacters(const Cell::Content& content, const CellTarget& t) {
  if (std::holds_alternative<Cell::Empty>(content)) {
    std::fill(t.bytes.begin(), t.bytes.end(), 0);
  } else if (const auto* s = std::get_if<std::string>(&content)) {
    // A text may fill the field exactly, and no terminator is added. "AB" in a 5-byte field writes
    // two bytes and leaves the other three.
    if (s->size() > t.bytes.size()) {
      t.refuse("\"" + *s + "\" is longer than the field's " + std::to_string(t.bytes.size()) +
               " bytes");
    }
    std::copy(s->begin(), s->end(), t.bytes.begin());
  } else {
    t.refuse("this field takes text");
  }
}

void encodeRaw(const Cell::Raw& raw, const CellTarget& t) {
  if (raw.bytes.size() > t.bytes.size()) {
    t.refuse("more raw bytes than the field holds");
  }
  std::copy(raw.bytes.begin(), raw.bytes.end(), t.bytes.begin());
}

}  // namespace

void encodeCell(const Cell::Content& content, const CellTarget& target) {
  // Raw is tested before the type, so that raw bytes can go into any field, including number
  // fields of storage kinds the number path refuses.
  if (const auto* raw = std::get_if<Cell::Raw>(&content)) {
    encodeRaw(*raw, target);
  } else if (target.record.type == kTypeNumber) {
    encodeNumber(content, target);
  } else if (target.record.type == kTypeChoice) {
    encodeChoice(content, target);
  } else {
    encodeCharacters(content, target);
  }
}

}  // namespace zuved::maker::detail
