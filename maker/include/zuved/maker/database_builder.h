// database_builder.h - composes a DataEase 4.x database in memory: the
// definition file (field table, choice table, name table, text pool) and the
// data file of fixed-length records.
//
//   DatabaseBuilder db;
//   db.text("NAME", 30);
//   db.number("QTY", 1);
//   db.digits("PHONE", 14, 10, kDigitsPhone);
//   db.mask("TEL", "000-0000");
//   db.date("DAY");
//   db.choice("STATUS", {"Red", "Green", "Blue"});
//   db.row({"Smith", 5, "0123456789", "5551234", "311299", "Green"});
//   db.deletedRow({"Gone"});
//   db.endRecord();
//   BuiltDatabase out = db.build();      // or db.writeTo(dir, "CUST.DBA")
//
// Layout by default, for a sound file:
//   - two leading blocks of 32 and 2 zero bytes (L0 + L1 = 34), so that the
//     field table begins at offset 40;
//   - field records in declaration order; dataOffset of each field is 1 plus
//     the dataLen of all fields before it (byte 0 of a record is its status);
//   - names in the name table in declaration order, each NUL-ended, and
//     nameOffset pointing at them;
//   - choice lists (count byte, then NUL-ended texts) and masks (NUL-ended)
//     in the text pool in the order they were declared; a choice field's
//     format is the number of its 6-byte choice-table entry, whose bytes 4-5
//     hold the list's offset from the start of the text pool; a mask field
//     holds its mask's offset in the word of bytes 4 (low) and 5 (high);
//   - record length = recordDataLen + (fieldCount - 1) / 8 + 3, the bytes
//     that no field covers left zero.
//
// Everything can be overridden for files that are not sound: any member of
// any field record (FieldHandle), whole raw field records, the length words
// L0..L5, the leading blocks' bytes, extra bytes in any table, patches at
// any offset and truncation of either file.
//
// Fields are fixed once the first record is added (the record length
// depends on them); changing them afterwards throws std::logic_error.
// Values that do not fit their field throw BuildError.
#ifndef ZUVED_MAKER_DATABASE_BUILDER_H
#define ZUVED_MAKER_DATABASE_BUILDER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuved/maker/build_error.h"
#include "zuved/maker/cell.h"
#include "zuved/maker/field_record.h"

namespace zuved::maker {

using Bytes = std::vector<uint8_t>;

using format::kChoiceEntrySize;
using ChoiceEntry = std::array<uint8_t, kChoiceEntrySize>;

// Status bytes of a data record.
using format::kStatusLive;                                   // even, 0 to 14
using format::kStatusDeleted;                                // odd, 1 to 15
inline constexpr uint8_t kStatusEnd = format::kStatusEndOfData;  // 16 to 255 ends the data

// Where things ended up in the definition file as written (before any
// truncation). Positions are file offsets; the table positions are each
// table's first byte, just after its length word.
struct DefinitionLayout {
  std::array<uint32_t, 6> lengthWordPos{};  // where L0..L5 stand
  std::array<uint16_t, 6> lengthWord{};     // what L0..L5 hold
  uint32_t fieldTablePos = 0;  // 40 for a sound file
  uint32_t choiceTablePos = 0;
  uint32_t nameTablePos = 0;
  uint32_t textPoolPos = 0;
  uint16_t fieldCount = 0;
  uint16_t recordDataLen = 0;  // sum of dataLen, in 16 bits
  uint32_t recordLength = 0;   // of every data record
  std::vector<FieldRecord> fields;  // as written, after layout
};

struct BuiltDatabase {
  Bytes definition;
  Bytes data;
  DefinitionLayout layout;
};

struct WrittenFiles {
  std::filesystem::path definition;
  std::filesystem::path data;
};

class DatabaseBuilder;

// Returned by every field declaration; sets single members of the field's
// record. Setting a member that the builder lays out (nameOffset,
// dataOffset, and for a mask field subtype/splitLen) takes it out of the
// layout: the value set is written as it stands.
class FieldHandle {
 public:
  FieldHandle& nameOffset(uint16_t v);
  FieldHandle& type(uint8_t v);
  FieldHandle& displayLen(uint8_t v);
  FieldHandle& subtype(uint8_t v);
  FieldHandle& splitLen(uint8_t v);
  FieldHandle& format(uint8_t v);
  FieldHandle& dataLen(uint8_t v);
  FieldHandle& spare8(uint8_t v);
  FieldHandle& dataOffset(uint16_t v);
  FieldHandle& spare11(uint8_t v);
  FieldHandle& spare12(uint8_t v);
  FieldHandle& fieldClass(uint8_t v);
  FieldHandle& spare14(uint16_t v);
  // The mask offset word of bytes 4-5 (subtype low, splitLen high).
  FieldHandle& maskOffset(uint16_t v);
  // The whole 16 bytes, written exactly as given; nothing is laid out.
  FieldHandle& raw(const std::array<uint8_t, kFieldRecordSize>& bytes);

  size_t index() const { return index_; }
  // The record as it will be written (layout applied).
  FieldRecord record() const;

 private:
  friend class DatabaseBuilder;
  FieldHandle(DatabaseBuilder* builder, size_t index)
      : builder_(builder), index_(index) {}
  DatabaseBuilder* builder_;
  size_t index_;
};

class DatabaseBuilder {
 public:
  DatabaseBuilder();

  // ---- Fields, in field-table order ------------------------------------

  // Text of dataLen bytes, shown dataLen wide unless displayLen is given.
  FieldHandle text(std::string_view name, uint8_t dataLen,
                   std::optional<uint8_t> displayLen = std::nullopt);
  // Digit string: formats kDigitsPlain, kDigitsDashed, kDigitsPhone, or any
  // other byte (readers give null for unknown formats).
  FieldHandle digits(std::string_view name, uint8_t displayLen,
                     uint8_t dataLen, uint8_t format = kDigitsPlain);
  // Digit string of format 127 shaped by `mask` ('0' is a digit place),
  // stored in the text pool. displayLen is the mask's length, dataLen its
  // number of digit places. Throws BuildError for a mask without a digit
  // place or longer than 255 characters.
  FieldHandle mask(std::string_view name, std::string_view mask);
  // Number of the given storage kind; displayLen defaults by width.
  FieldHandle number(std::string_view name, uint8_t dataLen,
                     uint8_t storageKind = kStorageInteger,
                     std::optional<uint8_t> displayLen = std::nullopt);
  // Floating-point number (storage kind 1 or 2, dataLen 8 or 4) shown
  // displayLen wide with `decimals` places after the point, which sets
  // splitLen to displayLen - decimals - 1.
  FieldHandle floating(std::string_view name, uint8_t dataLen = 8,
                       uint8_t storageKind = kStorageFloat,
                       uint8_t displayLen = 12, uint8_t decimals = 2);
  FieldHandle date(std::string_view name);  // 6 characters, shown 8 wide
  FieldHandle time(std::string_view name);  // 6 characters, shown 8 wide
  // Choice field with a new list of its own.
  FieldHandle choice(std::string_view name,
                     const std::vector<std::string>& texts);
  // Choice field using an existing choice-table entry (see choiceList and
  // choiceEntry), so that several fields can share one list.
  FieldHandle choice(std::string_view name, uint8_t entry);
  // Any type byte (0, 6, 7, 9... included), laid out like the others.
  FieldHandle field(std::string_view name, uint8_t type, uint8_t displayLen,
                    uint8_t dataLen);
  // A field record of 16 raw bytes; no name is added to the name table.
  FieldHandle rawField(const std::array<uint8_t, kFieldRecordSize>& bytes);

  FieldHandle fieldAt(size_t index);
  size_t fieldCount() const { return fields_.size(); }

  // ---- Tables ---------------------------------------------------------

  // A choice list in the text pool and a choice-table entry pointing at it;
  // returns the entry's number (a choice field's format). The count byte is
  // texts.size() unless `count` is given.
  uint8_t choiceList(const std::vector<std::string>& texts,
                     std::optional<uint8_t> count = std::nullopt);
  // A raw 6-byte choice-table entry; returns its number.
  uint8_t choiceEntry(const ChoiceEntry& entry);
  // Builds an entry whose bytes 4-5 hold `poolOffset`.
  static ChoiceEntry choiceEntryFor(uint16_t poolOffset);
  // Raw bytes at the end of the text pool / name table; returns their offset
  // from the table's first byte.
  uint16_t appendToTextPool(std::span<const uint8_t> bytes);
  uint16_t appendToTextPool(std::string_view bytes);
  uint16_t appendToNameTable(std::span<const uint8_t> bytes);
  uint16_t textPoolSize() const;

  // ---- Definition-file overrides ----------------------------------------

  // Contents of leading block 0 or 1; its length word follows the content.
  DatabaseBuilder& leadingBlock(int which, Bytes content);
  // Writes `value` as length word L<k> (0..5) whatever the table's length.
  DatabaseBuilder& lengthWord(int k, uint16_t value);
  // Bytes after the text pool.
  DatabaseBuilder& appendToDefinition(std::span<const uint8_t> bytes);
  // Overwrites bytes of the finished definition file, extending it with
  // zeros where needed.
  DatabaseBuilder& patchDefinition(size_t offset, std::span<const uint8_t> bytes);
  // Cuts the definition / data file to its first `size` bytes.
  DatabaseBuilder& truncateDefinition(size_t size);
  DatabaseBuilder& truncateData(size_t size);

  // ---- Records -----------------------------------------------------------

  // One record: cells in field order (fewer cells than fields leave the
  // rest zero). Returns the record's offset in the data file.
  uint32_t row(const std::vector<Cell>& cells, uint8_t status = kStatusLive);
  uint32_t deletedRow(const std::vector<Cell>& cells,
                      uint8_t status = kStatusDeleted);
  // A zero record with an end status byte (16 or more).
  uint32_t endRecord(uint8_t status = kStatusEnd);
  // Bytes appended to the data file as they stand, any length.
  uint32_t rawRecord(std::span<const uint8_t> bytes);
  // One record's bytes without adding it (for writing records elsewhere).
  Bytes encodeRecord(const std::vector<Cell>& cells, uint8_t status) const;
  // Same, into a buffer of recordLength() bytes.
  void encodeRecordInto(const std::vector<Cell>& cells, uint8_t status,
                        std::span<uint8_t> out) const;

  uint32_t recordLength() const;
  uint16_t recordDataLen() const;
  size_t dataSize() const { return data_.size(); }

  // ---- Output -----------------------------------------------------------

  BuiltDatabase build() const;
  Bytes definitionFile() const;
  Bytes dataFile() const;
  DefinitionLayout layout() const;
  // Writes `definitionName` and its data file (named as dataFileNameFor
  // gives) into `directory`, which must exist.
  WrittenFiles writeTo(const std::filesystem::path& directory,
                       const std::string& definitionName = "NAME.DBA") const;
  WrittenFiles writeTo(const std::filesystem::path& directory,
                       const std::string& definitionName,
                       const std::string& dataName) const;

 private:
  friend class FieldHandle;

  struct FieldSpec {
    std::string name;
    FieldRecord record;
    bool autoNameOffset = true;
    bool autoDataOffset = true;
    bool autoMaskOffset = false;
    uint16_t layoutMaskOffset = 0;
    std::optional<std::array<uint8_t, kFieldRecordSize>> raw;
  };
  struct ChoiceListInfo {
    std::vector<std::string> texts;  // empty for a raw entry
    bool known = false;
  };

  FieldHandle addField(std::string_view name, FieldRecord record,
                       bool inNameTable = true);
  FieldSpec& mutableField(size_t index);
  FieldRecord laidOutRecord(size_t index) const;
  std::vector<FieldRecord> laidOutRecords() const;
  void encodeCell(const Cell& cell, const FieldRecord& rec, size_t index,
                  std::span<uint8_t> record) const;
  uint8_t choiceNumberFor(const FieldRecord& rec, size_t index,
                          const std::string& text) const;
  std::string fieldLabel(size_t index) const;
  void freeze();
  static uint16_t dataLenSum(const std::vector<FieldRecord>& records);
  static uint32_t recordLengthOf(const std::vector<FieldRecord>& records);

  std::vector<FieldSpec> fields_;
  std::vector<ChoiceEntry> choiceTable_;
  std::vector<ChoiceListInfo> choiceLists_;  // parallel to choiceTable_
  Bytes nameTable_;
  Bytes textPool_;
  std::array<Bytes, 2> leading_;
  std::array<std::optional<uint16_t>, 6> lengthOverride_;
  Bytes trailing_;
  std::vector<std::pair<size_t, Bytes>> patches_;
  std::optional<size_t> definitionCut_;
  std::optional<size_t> dataCut_;
  Bytes data_;
  bool frozen_ = false;
  // Laid-out records, fixed at the first record.
  std::vector<FieldRecord> frozenRecords_;
};

}  // namespace zuved::maker

#endif  // ZUVED_MAKER_DATABASE_BUILDER_H
