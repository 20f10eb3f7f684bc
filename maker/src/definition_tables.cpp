// definition_tables.cpp - the choice table, the name table and the text pool a builder fills.
#include <algorithm>

#include "length_word.h"
#include "zuved/maker/database_builder.h"

namespace zuved::maker {

// Fills the choice table, the name table and the text pool by appending, and hands back the entry
// number or 16-bit offset where each addition begins. Choice lists and masks are checked first,
// then put into the text pool; a choice entry carries the offset of its list in its last two
// bytes, low byte first. Offset 0x1234 is stored as 0x34, 0x12.
ChoiceEntry DatabaseBuilder::choiceEntryFor(uint16_t poolOffset) {
  return {
      0, 0, 0, 0, static_cast<uint8_t>(poolOffset & 0xFF), static_cast<uint8_t>(poolOffset >> 8)};
}

uint8_t DatabaseBuilder::addChoiceEntry(const ChoiceEntry& entry) {
  // The entry number is returned in one byte, so the numbers end at 255.
  if (choiceTable_.size() >= 256) {
    throw BuildError(
        "a choice table holds at most 256 entries that a "
        "field's format byte can number");
  }
  choiceTable_.push_back(entry);
  // Grows in step with choiceTable_, so that one entry number indexes both. The record stays empty
  // unless addChoiceList() fills it in.
  choiceLists_.push_back({});
  return static_cast<uint8_t>(choiceTable_.size() - 1);
}

uint8_t DatabaseBuilder::choiceList(const std::vector<std::string>& texts) {
  if (texts.size() > 255) {
    throw BuildError("a choice list holds at most 255 texts");
  }
  return addChoiceList(texts, static_cast<uint8_t>(texts.size()));
}

uint8_t DatabaseBuilder::addChoiceList(const std::vector<std::string>& texts, uint8_t count) {
  // A NUL ends each text in the pool, so one inside a text would split it in two. All texts are
  // checked before anything is appended.
  for (const auto& t : texts) {
    if (t.find('\0') != std::string::npos) {
      throw BuildError("the choice text \"" + t + "\" holds a NUL byte");
    }
  }
  Bytes list;
  // The texts "Yes" and "No" with count 2 become 8 bytes: the count, then 3 letters and a NUL,
  // then 2 letters and a NUL.
  list.push_back(count);
  for (const auto& t : texts) {
    list.insert(list.end(), t.begin(), t.end());
    list.push_back(0);
  }
  const uint16_t offset = appendToTextPool(list);
  const uint8_t entry = addChoiceEntry(choiceEntryFor(offset));
  choiceLists_[entry] = {texts, true};
  return entry;
}

PooledMask DatabaseBuilder::poolMask(std::string_view mask) { return placeMask(mask, ""); }

// `owner` names the field the mask is for in a refusal (" of field X"), or
// is empty for a shared mask.
PooledMask DatabaseBuilder::placeMask(std::string_view mask, const std::string& owner) {
  const auto places = std::count(mask.begin(), mask.end(), '0');
  if (places == 0) {
    throw BuildError("the mask \"" + std::string(mask) + "\"" + owner +
                     " has no digit place ('0')");
  }
  if (mask.size() > 255) {
    throw BuildError("the mask" + owner + " is longer than 255 characters");
  }
  if (mask.find('\0') != std::string_view::npos) {
    throw BuildError("the mask" + owner + " holds a NUL byte");
  }
  const uint16_t offset = appendToTextPool(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(mask.data()), mask.size()));
  textPool_.push_back(0);
  // The NUL is not part of the size: "000-00" gives size 6 and 5 digit places.
  return {offset, static_cast<uint8_t>(mask.size()), static_cast<uint8_t>(places)};
}

uint16_t DatabaseBuilder::appendToTextPool(std::span<const uint8_t> bytes) {
  const uint16_t offset = tableLength(textPool_.size(), "text pool");
  // Called for its refusal alone, before the insert, so that a pool that would grow too long is
  // left unchanged. With 10 bytes in the pool, 8 more are placed at offset 10.
  tableLength(textPool_.size() + bytes.size(), "text pool");
  textPool_.insert(textPool_.end(), bytes.begin(), bytes.end());
  return offset;
}

uint16_t DatabaseBuilder::appendToNameTable(std::span<const uint8_t> bytes) {
  const uint16_t offset = tableLength(nameTable_.size(), "name table");
  tableLength(nameTable_.size() + bytes.size(), "name table");
  nameTable_.insert(nameTable_.end(), bytes.begin(), bytes.end());
  return offset;
}

}  // namespace zuved::maker
