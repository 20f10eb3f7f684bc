// database_builder.cpp - field declarations, tables and the definition file's layout.
#include "zuved/maker/database_builder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "zuved/maker/data_file_name.h"

namespace zuved::maker {
namespace {

// Collects field declarations, names, masks and choice lists in memory and lays them out as a
// definition file, with the rows' data file beside it. Each declaration method fills a FieldRecord
// and hands it to addField, while names, masks and lists go into byte tables that records refer to
// by offset or entry number. Automatic data offsets are worked out afresh by laidOutRecords until
// the first row freezes them; after that, adding or changing a field throws. layout computes the
// length words and positions, definitionFile writes the tables in the same order, and writeTo puts
// both files on disk.
constexpr size_t kDefaultLeading0 = 32;
constexpr size_t kDefaultLeading1 = 2;

// Low byte first: 0x1234 is written as 34 12.
void putWord(Bytes& out, uint16_t word) {
  out.push_back(static_cast<uint8_t>(word & 0xFF));
  out.push_back(static_cast<uint8_t>(word >> 8));
}

// Guards offsets as well as sizes: the append methods pass a table's current size through here to
// get the 16-bit offset of what comes next.
uint16_t tableLength(size_t size, const char* what) {
  if (size > 0xFFFF) {
    throw BuildError(std::string("the ") + what + " has " + std::to_string(size) +
                     " bytes; a length word holds at most 65535");
  }
  return static_cast<uint16_t>(size);
}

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

// ---- Tables -------------------------------------------------------------

ChoiceEntry DatabaseBuilder::choiceEntryFor(uint16_t poolOffset) {
  // The pool offset goes into the last two bytes, low byte first: offset 300 (0x012C) is stored as
  // 2C 01.
  return {
      0, 0, 0, 0, static_cast<uint8_t>(poolOffset & 0xFF), static_cast<uint8_t>(poolOffset >> 8)};
}

uint8_t DatabaseBuilder::addChoiceEntry(const ChoiceEntry& entry) {
  if (choiceTable_.size() >= 256) {
    throw BuildError(
        "a choice table holds at most 256 entries that a "
        "field's format byte can number");
  }
  choiceTable_.push_back(entry);
  // The placeholder keeps choiceLists_ in step with choiceTable_, so that one entry number indexes
  // both. addChoiceList fills it in afterwards.
  choiceLists_.push_back({});
  return static_cast<uint8_t>(choiceTable_.size() - 1);
}

uint8_t DatabaseBuilder::choiceList(const std::vector<std::string>& texts) {
  // The count is stored in one byte, and so is the number of the chosen text, which runs from 1 to
  // 255.
  if (texts.size() > 255) {
    throw BuildError("a choice list holds at most 255 texts");
  }
  return addChoiceList(texts, static_cast<uint8_t>(texts.size()));
}

// The count byte is written as passed and is not compared with texts.size().
uint8_t DatabaseBuilder::addChoiceList(const std::vector<std::string>& texts, uint8_t count) {
  for (const auto& t : texts) {
    // Each text ends at its zero byte, so one inside a text would split it in two and shift the
    // numbers of those after it.
    if (t.find('\0') != std::string::npos) {
      throw BuildError("the choice text \"" + t + "\" holds a NUL byte");
    }
  }
  // The list is its count followed by the texts, each with a zero byte: "No" and "Yes" take 8
  // bytes, 2 N o 0 Y e s 0.
  Bytes list;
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
  // The length has to fit the one-byte displayLen. The digit places can't outnumber the
  // characters, so their cast below fits as well.
  if (mask.size() > 255) {
    throw BuildError("the mask" + owner + " is longer than 255 characters");
  }
  // A reader takes the mask to end at its first zero byte, so one inside would cut it short.
  if (mask.find('\0') != std::string_view::npos) {
    throw BuildError("the mask" + owner + " holds a NUL byte");
  }
  const uint16_t offset = appendToTextPool(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(mask.data()), mask.size()));
  // Ends the mask for readers; the length returned does not count it.
  textPool_.push_back(0);
  return {offset, static_cast<uint8_t>(mask.size()), static_cast<uint8_t>(places)};
}

uint16_t DatabaseBuilder::appendToTextPool(std::span<const uint8_t> bytes) {
  const uint16_t offset = tableLength(textPool_.size(), "text pool");
  // Checks the size the pool would reach before anything is inserted, so a refused append leaves
  // the pool unchanged.
  tableLength(textPool_.size() + bytes.size(), "text pool");
  textPool_.insert(textPool_.end(), bytes.begin(), bytes.end());
  return offset;
}

// The bytes go in exactly as given: no zero byte is added, and no field is made to point at them.
uint16_t DatabaseBuilder::appendToNameTable(std::span<const uint8_t> bytes) {
  const uint16_t offset = tableLength(nameTable_.size(), "name table");
  tableLength(nameTable_.size() + bytes.size(), "name table");
  nameTable_.insert(nameTable_.end(), bytes.begin(), bytes.end());
  return offset;
}

// ---- What a derived builder may change -------------------------------------

Bytes DatabaseBuilder::leadingBlockContent(size_t which) const {
  // With the default blocks of 32 and 2 zero bytes, the field table starts at 2 + 32 + 2 + 2 + 2 =
  // 40, the fixed position where definition_fields.cpp reads it. An override that returns another
  // size moves the tables behind it.
  return Bytes(which == 0 ? kDefaultLeading0 : kDefaultLeading1, 0);
}

std::optional<uint16_t> DatabaseBuilder::lengthWordOverride(size_t) const { return std::nullopt; }

void DatabaseBuilder::finishDefinition(Bytes&) const {}

void DatabaseBuilder::finishData(Bytes&) const {}

// ---- Layout ---------------------------------------------------------------

FieldRecord DatabaseBuilder::laidOutRecord(size_t index) const {
  if (frozen_) return frozenRecords_.at(index);
  return laidOutRecords().at(index);
}

std::vector<FieldRecord> DatabaseBuilder::laidOutRecords() const {
  // The frozen copy is returned so that the definition matches the layout the rows were encoded
  // with.
  if (frozen_) return frozenRecords_;
  std::vector<FieldRecord> out;
  out.reserve(fields_.size());
  uint32_t running = 1;  // byte 0 of a record is its status byte
  for (const auto& spec : fields_) {
    FieldRecord r = spec.record;
    // Fields follow one another: lengths of 10 and 4 give offsets 1 and 11, and the next field
    // begins at 15. A field with an offset set by hand still advances the running position by its
    // dataLen, so those after it are placed as if it had stayed in line.
    if (spec.autoDataOffset) {
      if (running > 0xFFFF) {
        throw BuildError("field " + spec.name + " would begin past offset 65535 of its record");
      }
      r.dataOffset = static_cast<uint16_t>(running);
    }
    if (spec.autoMaskOffset) r.setMaskOffset(spec.layoutMaskOffset);
    running += r.dataLen;
    out.push_back(r);
  }
  return out;
}

uint16_t DatabaseBuilder::dataLenSum(const std::vector<FieldRecord>& records) {
  uint16_t sum = 0;
  // The sum is kept to 16 bits and wraps: 300 fields of 255 bytes make 76500, which becomes 10964.
  // The record length is computed from this wrapped sum.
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

  // The order here must match the length word indices, the names in kWhat and the order in which
  // definitionFile writes the tables.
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
    // value_or evaluates its argument in any case, so tableLength refuses an oversized table even
    // when an override supplies the word.
    l.lengthWord[k] = lengthWordOverride(k).value_or(tableLength(sizes[k], kWhat[k]));
    tablePos[k] = format::tableAfterLengthWord(pos);
    // Advances by the table's real size, not by its length word, so an overridden word leaves the
    // positions true to the bytes written.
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
    // layout has already asked for this block to measure it. An override must return the same size
    // each time, or the positions in the layout no longer match the file.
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
  // Runs last, on the complete file. Changes made here do not reach the DefinitionLayout that
  // build returns.
  finishDefinition(out);
  return out;
}

Bytes DatabaseBuilder::dataFile() const {
  // finishData works on a copy, so data_ stays as the rows left it and the file can be composed
  // repeatedly.
  Bytes out = data_;
  finishData(out);
  return out;
}

BuiltDatabase DatabaseBuilder::build() const { return {definitionFile(), dataFile(), layout()}; }

// ---- Output ------------------------------------------------------------------

namespace {

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw BuildError("cannot create " + path.string());
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a write that fails only at that point still shows in
  // the check below.
  out.close();
  if (!out) throw BuildError("cannot write " + path.string());
}

}  // namespace

WrittenFiles DatabaseBuilder::writeTo(const std::filesystem::path& directory,
                                      const std::string& definitionName) const {
  // dataFileNameFor throws for a name without an extension, before either file is composed.
  return writeTo(directory, definitionName, dataFileNameFor(definitionName));
}

WrittenFiles DatabaseBuilder::writeTo(const std::filesystem::path& directory,
                                      const std::string& definitionName,
                                      const std::string& dataName) const {
  // Both files are composed before either is written, so that a refusal
  // leaves nothing behind.
  const Bytes definition = definitionFile();
  const Bytes data = dataFile();
  WrittenFiles files{directory / definitionName, directory / dataName};
  writeFile(files.definition, definition);
  writeFile(files.data, data);
  return files;
}

}  // namespace zuved::maker
