// database_builder.cpp - the fields of a database to be built, declared one by one.
#include "zuved/maker/database_builder.h"

#include <algorithm>
#include <stdexcept>

#include "length_word.h"

namespace zuved::maker {
namespace {

// For 1, 2 and 4 bytes this is the width of the longest number with its sign: -127 takes 4
// characters, -32767 takes 6 and -2147483647 takes 11.
uint8_t defaultNumberDisplayLen(uint8_t dataLen, uint8_t storageKind) {
  if (storageKind != kStorageInteger) return 12;
  switch (dataLen) {
    case 1: return 4;
    case 2: return 6;
    case 4: return 11;
    case 8: return 15;
    default: return dataLen;
  }
}

}  // namespace

// ---- FieldHandle ------------------------------------------------------

#define ZUVED_FIELD_SETTER(member, type_, extra) \
  FieldHandle& FieldHandle::member(type_ v) {    \
    auto& spec = builder_->mutableField(index_); \
    spec.record.member = v;                      \
    extra;                                       \
    return *this;                                \
  }

// Each setter goes through mutableField and so throws once the layout is frozen. The third
// argument runs after the assignment: setting subtype, splitLen or dataOffset by hand switches off
// the matching automatic offset, which laidOutRecords would otherwise put over the value given
// here.
ZUVED_FIELD_SETTER(nameOffset, uint16_t, )
ZUVED_FIELD_SETTER(type, uint8_t, )
ZUVED_FIELD_SETTER(displayLen, uint8_t, )
ZUVED_FIELD_SETTER(subtype, uint8_t, spec.autoMaskOffset = false)
ZUVED_FIELD_SETTER(splitLen, uint8_t, spec.autoMaskOffset = false)
ZUVED_FIELD_SETTER(format, uint8_t, )
ZUVED_FIELD_SETTER(dataLen, uint8_t, )
ZUVED_FIELD_SETTER(spare8, uint8_t, )
ZUVED_FIELD_SETTER(dataOffset, uint16_t, spec.autoDataOffset = false)
ZUVED_FIELD_SETTER(spare11, uint8_t, )
ZUVED_FIELD_SETTER(spare12, uint8_t, )
ZUVED_FIELD_SETTER(fieldClass, uint8_t, )
ZUVED_FIELD_SETTER(spare14, uint16_t, )
#undef ZUVED_FIELD_SETTER

FieldHandle& FieldHandle::maskOffset(uint16_t v) {
  auto& spec = builder_->mutableField(index_);
  spec.record.setMaskOffset(v);
  // Without this, laidOutRecords would put the pooled mask's offset back.
  spec.autoMaskOffset = false;
  return *this;
}

// Gives a copy with the offsets filled in, not the record as declared. Before the freeze its
// dataOffset can still move when an earlier field's dataLen changes.
FieldRecord FieldHandle::record() const { return builder_->laidOutRecord(index_); }

// ---- Fields -------------------------------------------------------------

DatabaseBuilder::DatabaseBuilder() = default;

DatabaseBuilder::FieldSpec& DatabaseBuilder::mutableField(size_t index) {
  // Rows already in the data were encoded with the frozen offsets and lengths, so a later change
  // would make the definition disagree with them.
  if (frozen_) {
    throw std::logic_error("fields cannot change once records have been added");
  }
  return fields_.at(index);
}

FieldHandle DatabaseBuilder::addField(std::string_view name, FieldRecord record, bool inNameTable) {
  if (frozen_) {
    throw std::logic_error("fields must be declared before the first record");
  }
  FieldSpec spec;
  spec.name = std::string(name);
  spec.record = record;
  if (inNameTable) {
    // The name begins where the table now ends. "ID" and then "NAME" get offsets 0 and 3, the zero
    // byte after "ID" being counted. With inNameTable false, the record keeps the nameOffset it
    // came with.
    spec.record.nameOffset = tableLength(nameTable_.size(), "name table");
    nameTable_.insert(nameTable_.end(), name.begin(), name.end());
    nameTable_.push_back(0);
  }
  fields_.push_back(std::move(spec));
  return FieldHandle(this, fields_.size() - 1);
}

FieldHandle DatabaseBuilder::fieldAt(size_t index) {
  if (index >= fields_.size()) throw std::out_of_range("no such field");
  return FieldHandle(this, index);
}

FieldHandle DatabaseBuilder::text(std::string_view name, uint8_t dataLen,
                                  std::optional<uint8_t> displayLen) {
  FieldRecord r;
  r.type = kTypeText;
  r.dataLen = dataLen;
  r.displayLen = displayLen.value_or(dataLen);
  return addField(name, r);
}

FieldHandle DatabaseBuilder::digits(std::string_view name, uint8_t displayLen, uint8_t dataLen,
                                    uint8_t format) {
  FieldRecord r;
  r.type = kTypeDigits;
  r.displayLen = displayLen;
  r.dataLen = dataLen;
  r.format = format;
  return addField(name, r);
}

FieldHandle DatabaseBuilder::mask(std::string_view name, std::string_view mask) {
  // The parameter hides the method of the same name, hence this->. The mask is pooled first, so a
  // refused mask adds no field.
  return this->mask(name, placeMask(mask, " of field " + std::string(name)));
}

FieldHandle DatabaseBuilder::mask(std::string_view name, const PooledMask& mask) {
  FieldRecord r;
  r.type = kTypeDigits;
  r.format = kDigitsMask;
  // The display shows the whole mask but only its digits are stored: "00-00" gives a displayLen of
  // 5 and a dataLen of 4.
  r.displayLen = mask.length;
  r.dataLen = mask.digitPlaces;
  r.setMaskOffset(mask.offset);
  FieldHandle h = addField(name, r);
  // addField has just appended this field, so back() is its spec. The offset is kept beside the
  // record too, because laidOutRecords sets it again in each layout while autoMaskOffset holds.
  fields_.back().autoMaskOffset = true;
  fields_.back().layoutMaskOffset = mask.offset;
  return h;
}

FieldHandle DatabaseBuilder::number(std::string_view name, uint8_t dataLen, uint8_t storageKind,
                                    std::optional<uint8_t> displayLen) {
  FieldRecord r;
  r.type = kTypeNumber;
  r.dataLen = dataLen;
  r.subtype = storageKind;
  r.displayLen = displayLen.value_or(defaultNumberDisplayLen(dataLen, storageKind));
  return addField(name, r);
}

FieldHandle DatabaseBuilder::floating(std::string_view name, uint8_t dataLen, uint8_t storageKind,
                                      uint8_t displayLen, uint8_t decimals) {
  if (decimals >= displayLen) {
    throw BuildError("field " + std::string(name) + ": " + std::to_string(decimals) +
                     " decimals do not fit " + std::to_string(displayLen) + " characters");
  }
  FieldRecord r;
  r.type = kTypeNumber;
  r.dataLen = dataLen;
  r.subtype = storageKind;
  r.displayLen = displayLen;
  // What is left of the width after the decimals and one more character: 8 wide with 2 decimals
  // gives 5. The check above keeps this from going below 0; decimals of displayLen - 1 give
  // exactly 0.
  r.splitLen = static_cast<uint8_t>(displayLen - decimals - 1);
  return addField(name, r);
}

FieldHandle DatabaseBuilder::date(std::string_view name) {
  FieldRecord r;
  r.type = kTypeDate;
  r.displayLen = format::kDateTimeDisplayLen;
  r.dataLen = format::kDateTimeStoredLen;
  return addField(name, r);
}

FieldHandle DatabaseBuilder::time(std::string_view name) {
  FieldRecord r;
  r.type = kTypeTime;
  r.displayLen = format::kDateTimeDisplayLen;
  r.dataLen = format::kDateTimeStoredLen;
  return addField(name, r);
}

FieldHandle DatabaseBuilder::choice(std::string_view name, const std::vector<std::string>& texts) {
  return choice(name, choiceList(texts));
}

FieldHandle DatabaseBuilder::choice(std::string_view name, uint8_t entry) {
  // Starting at 1 gives a usable width when the entry has no known texts or is not in the table
  // yet. Such an entry number is accepted here and stored as it is.
  size_t widest = 1;
  if (entry < choiceLists_.size()) {
    for (const auto& t : choiceLists_[entry].texts) {
      widest = std::max(widest, t.size());
    }
  }
  FieldRecord r;
  r.type = kTypeChoice;
  r.displayLen = static_cast<uint8_t>(std::min<size_t>(widest, 255));
  r.dataLen = 1;
  // The format byte carries the entry number; choiceTexts later uses it to find the texts for a
  // row's cells.
  r.format = entry;
  return addField(name, r);
}

FieldHandle DatabaseBuilder::field(std::string_view name, uint8_t type, uint8_t displayLen,
                                   uint8_t dataLen) {
  FieldRecord r;
  r.type = type;
  r.displayLen = displayLen;
  r.dataLen = dataLen;
  return addField(name, r);
}

}  // namespace zuved::maker
