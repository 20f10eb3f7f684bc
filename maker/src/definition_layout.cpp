// definition_layout.cpp - where each table and field of the definition file lies, and the two
// files' bytes composed from it.
#include "length_word.h"
#include "zuved/maker/database_builder.h"

namespace zuved::maker {
namespace {

// Computes where the blocks and tables of a definition file lie, and composes the bytes of that
// file and of the data file. laidOutRecords() gives the fields their offsets, layout() turns the
// sizes of the tables into length words and positions, and definitionFile() writes words and
// tables in that same order before handing the bytes to a hook. The methods here are const and
// keep no result, so each call starts again from the builder's present state.
constexpr size_t kDefaultLeading0 = 32;
constexpr size_t kDefaultLeading1 = 2;

void putWord(Bytes& out, uint16_t word) {
  out.push_back(static_cast<uint8_t>(word & 0xFF));
  out.push_back(static_cast<uint8_t>(word >> 8));
}

}  // namespace

// ---- What a derived builder may change -------------------------------------

Bytes DatabaseBuilder::leadingBlockContent(size_t which) const {
  return Bytes(which == 0 ? kDefaultLeading0 : kDefaultLeading1, 0);
}

// With no value from here, layout() puts the table's real size into the word.
std::optional<uint16_t> DatabaseBuilder::lengthWordOverride(size_t) const { return std::nullopt; }

void DatabaseBuilder::finishDefinition(Bytes&) const {}

void DatabaseBuilder::finishData(Bytes&) const {}

// ---- Layout ---------------------------------------------------------------

FieldRecord DatabaseBuilder::laidOutRecord(size_t index) const {
  // Once frozen, the stored records are returned as they are and no offset is computed. Either way
  // at() throws std::out_of_range for an index past the last field.
  if (frozen_) return frozenRecords_.at(index);
  return laidOutRecords().at(index);
}

std::vector<FieldRecord> DatabaseBuilder::laidOutRecords() const {
  if (frozen_) return frozenRecords_;
  std::vector<FieldRecord> out;
  out.reserve(fields_.size());
  uint32_t running = 1;  // byte 0 of a record is its status byte
  for (const auto& spec : fields_) {
    FieldRecord r = spec.record;
    if (spec.autoDataOffset) {
      // Checked before the narrowing cast, and only for a field that is placed automatically:
      // 65535 is the last offset that fits.
      if (running > 0xFFFF) {
        throw BuildError("field " + spec.name + " would begin past offset 65535 of its record");
      }
      r.dataOffset = static_cast<uint16_t>(running);
    }
    if (spec.autoMaskOffset) r.setMaskOffset(spec.layoutMaskOffset);
    // Advances past a field with an offset of its own too, so an automatic offset counts the
    // lengths of all earlier fields. Lengths 4, 2 and 8 give the offsets 1, 5 and 7.
    running += r.dataLen;
    out.push_back(r);
  }
  return out;
}

uint16_t DatabaseBuilder::dataLenSum(const std::vector<FieldRecord>& records) {
  // Kept to 16 bits, so the sum is taken modulo 65536: 65535 and 2 give 1.
  uint16_t sum = 0;
  for (const auto& r : records) sum = static_cast<uint16_t>(sum + r.dataLen);
  return sum;
}

uint32_t DatabaseBuilder::recordLengthOf(const std::vector<FieldRecord>& records) {
  const int64_t n = static_cast<int64_t>(records.size());
  return static_cast<uint32_t>(format::recordLength(dataLenSum(records), n));
}

uint16_t DatabaseBuilder::recordDataLen() const { return dataLenSum(laidOutRecords()); }

uint32_t DatabaseBuilder::recordLength() const { return recordLengthOf(laidOutRecords()); }

DefinitionLayout DatabaseBuilder::layout() const {
  DefinitionLayout l;
  l.fields = laidOutRecords();
  l.fieldCount = static_cast<uint16_t>(fields_.size());
  l.recordDataLen = dataLenSum(l.fields);
  l.recordLength = recordLengthOf(l.fields);

  // The order is that of the file, and has to agree with the length word indices, with kWhat and
  // with the writes in definitionFile().
  const std::array<size_t, format::kLengthWordCount> sizes = {
      leadingBlockContent(0).size(),
      leadingBlockContent(1).size(),
      fields_.size() * kFieldRecordSize,
      choiceTable_.size() * kChoiceEntrySize,
      nameTable_.size(),
      textPool_.size(),
  };
  static const char* const kWhat[format::kLengthWordCount] = {
      "first leading block", "second leading block", "field table",
      "choice table",        "name table",           "text pool"};
  uint32_t pos = 0;
  std::array<uint32_t, format::kLengthWordCount> tablePos{};
  for (size_t k = 0; k < format::kLengthWordCount; ++k) {
    l.lengthWordPos[k] = pos;
    // The argument of value_or is evaluated first, so a table over 65535 bytes is refused even
    // where an override supplies the word. An override changes the word alone; the positions go by
    // the real size.
    l.lengthWord[k] = lengthWordOverride(k).value_or(tableLength(sizes[k], kWhat[k]));
    tablePos[k] = format::tableAfterLengthWord(pos);
    pos = tablePos[k] + static_cast<uint32_t>(sizes[k]);
  }
  l.fieldTablePos = tablePos[format::kFieldTableLength];
  l.choiceTablePos = tablePos[format::kChoiceTableLength];
  l.nameTablePos = tablePos[format::kNameTableLength];
  l.textPoolPos = tablePos[format::kTextPoolLength];
  return l;
}

Bytes DatabaseBuilder::definitionFile() const {
  const DefinitionLayout l = layout();
  Bytes out;
  for (size_t which : {format::kFirstLeadingBlock, format::kSecondLeadingBlock}) {
    putWord(out, l.lengthWord[which]);
    // Asked for again after layout() took its size, so an override has to answer with the same
    // length each time, or the later tables lie elsewhere than the layout says. With the default
    // blocks, the first fills bytes 2 to 33, the second has its word at 34 and its content at 36,
    // and the field table's word is at 38.
    const Bytes block = leadingBlockContent(which);
    out.insert(out.end(), block.begin(), block.end());
  }
  putWord(out, l.lengthWord[format::kFieldTableLength]);
  for (const auto& r : l.fields) {
    const auto bytes = r.encode();
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  putWord(out, l.lengthWord[format::kChoiceTableLength]);
  for (const auto& e : choiceTable_) out.insert(out.end(), e.begin(), e.end());
  putWord(out, l.lengthWord[format::kNameTableLength]);
  out.insert(out.end(), nameTable_.begin(), nameTable_.end());
  putWord(out, l.lengthWord[format::kTextPoolLength]);
  out.insert(out.end(), textPool_.begin(), textPool_.end());
  // Runs when the layout is already settled, so a hook that inserts or removes bytes shifts tables
  // without the layout following.
  finishDefinition(out);
  return out;
}

Bytes DatabaseBuilder::dataFile() const {
  // A copy, so finishData() leaves data_ as it was and the next call starts from the same bytes.
  Bytes out = data_;
  finishData(out);
  return out;
}

BuiltDatabase DatabaseBuilder::build() const { return {definitionFile(), dataFile(), layout()}; }

}  // namespace zuved::maker
