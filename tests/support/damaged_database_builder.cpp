// damaged_database_builder.cpp - the damage applied over what the encoder lays out.
#include "damaged_database_builder.h"

#include <algorithm>

namespace zuved::testing {

// Two kinds of damage meet here. Raw fields, choice entries, pool bytes and records go straight
// into the encoder's own tables, while blocks, length words, trailing bytes, patches and cuts are
// stored in members. The const overrides read those members when a file is laid out, so the same
// builder can be damaged further and built again. A block or length word that was not set is left
// to the encoder.
maker::FieldHandle DamagedDatabaseBuilder::rawField(
    const std::array<uint8_t, maker::kFieldRecordSize>& bytes) {
  const maker::FieldRecord record = maker::FieldRecord::decode(bytes);
  maker::FieldHandle field = addField("", record, /*inNameTable=*/false);
  // Setting the offset takes it out of the layout; a raw record has no mask
  // offset laid out either.
  field.dataOffset(record.dataOffset);
  return field;
}

// With a count, two texts can be announced as nine. Without one, the qualified call reaches the
// encoder's method; an unqualified one would come back here.
uint8_t DamagedDatabaseBuilder::choiceList(const std::vector<std::string>& texts,
                                           std::optional<uint8_t> count) {
  if (!count) return DatabaseBuilder::choiceList(texts);
  return addChoiceList(texts, *count);
}

uint8_t DamagedDatabaseBuilder::choiceEntry(const ChoiceEntry& entry) {
  return addChoiceEntry(entry);
}

// The inner call picks the encoder's span overload, which this overload would hide without the
// using-declaration in the class.
uint16_t DamagedDatabaseBuilder::appendToTextPool(std::string_view bytes) {
  return appendToTextPool(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// An index other than 0 or 1 throws std::out_of_range, a negative one too, since the cast makes it
// huge.
DamagedDatabaseBuilder& DamagedDatabaseBuilder::leadingBlock(int which, Bytes content) {
  leading_.at(static_cast<size_t>(which)) = std::move(content);
  return *this;
}

DamagedDatabaseBuilder& DamagedDatabaseBuilder::lengthWord(int k, uint16_t value) {
  lengthOverride_.at(static_cast<size_t>(k)) = value;
  return *this;
}

DamagedDatabaseBuilder& DamagedDatabaseBuilder::appendToDefinition(std::span<const uint8_t> bytes) {
  trailing_.insert(trailing_.end(), bytes.begin(), bytes.end());
  return *this;
}

// The bytes are copied, so the caller's buffer need not outlive the call. Where patches overlap,
// the later one wins.
DamagedDatabaseBuilder& DamagedDatabaseBuilder::patchDefinition(size_t offset,
                                                                std::span<const uint8_t> bytes) {
  patches_.emplace_back(offset, Bytes(bytes.begin(), bytes.end()));
  return *this;
}

DamagedDatabaseBuilder& DamagedDatabaseBuilder::truncateDefinition(size_t size) {
  definitionCut_ = size;
  return *this;
}

DamagedDatabaseBuilder& DamagedDatabaseBuilder::truncateData(size_t size) {
  dataCut_ = size;
  return *this;
}

uint32_t DamagedDatabaseBuilder::rawRecord(std::span<const uint8_t> bytes) {
  return appendToData(bytes);
}

// A block set to empty content counts as set and stays empty; it does not fall back to the
// encoder's.
maker::Bytes DamagedDatabaseBuilder::leadingBlockContent(size_t which) const {
  const auto& content = leading_.at(which);
  return content ? *content : DatabaseBuilder::leadingBlockContent(which);
}

std::optional<uint16_t> DamagedDatabaseBuilder::lengthWordOverride(size_t k) const {
  return lengthOverride_.at(k);
}

// Trailing bytes first, then the patches in the order given, then the cut.
void DamagedDatabaseBuilder::finishDefinition(Bytes& out) const {
  out.insert(out.end(), trailing_.begin(), trailing_.end());
  for (const auto& [offset, bytes] : patches_) {
    // With 10 bytes so far, a two-byte patch at 12 grows the file to 14 and leaves bytes 10 and 11
    // zero.
    if (out.size() < offset + bytes.size()) out.resize(offset + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<ptrdiff_t>(offset));
  }
  // The size is compared after trailing bytes and patches have grown the file. A cut beyond the
  // end changes nothing.
  if (definitionCut_ && *definitionCut_ < out.size()) {
    out.resize(*definitionCut_);
  }
}

void DamagedDatabaseBuilder::finishData(Bytes& out) const {
  if (dataCut_ && *dataCut_ < out.size()) out.resize(*dataCut_);
}

}  // namespace zuved::testing
