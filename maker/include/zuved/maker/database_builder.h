// database_builder.h - the encoder of DataEase 4.x databases, composed in memory.
//
// The definition file (field table, choice table, name table, text pool)
// and the data file of fixed-length records, as `zuved make` writes them:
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
// Layout:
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
// Any member of a field record can be set (FieldHandle), the laid-out ones
// included. Files that are not sound (lying length words, foreign leading
// blocks, patches, cut files, raw records) are the business of a derived
// builder, which the protected members below serve.
//
// Fields are fixed once the first record is added (the record length
// depends on them); changing them afterwards throws std::logic_error.
// Values that do not fit their field throw BuildError.
#pragma once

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
using format::kStatusDeleted;                                    // odd, 1 to 15
using format::kStatusLive;                                       // even, 0 to 14
inline constexpr uint8_t kStatusEnd = format::kStatusEndOfData;  // 16 to 255 ends the data

// Where things ended up in the definition file as written (before any
// truncation). Positions are file offsets; the table positions are each
// table's first byte, just after its length word.
struct DefinitionLayout {
  std::array<uint32_t, format::kLengthWordCount> lengthWordPos{};  // where L0..L5 stand
  std::array<uint16_t, format::kLengthWordCount> lengthWord{};     // what L0..L5 hold
  uint32_t fieldTablePos = 0;                                      // 40 for a sound file
  uint32_t choiceTablePos = 0;
  uint32_t nameTablePos = 0;
  uint32_t textPoolPos = 0;
  uint16_t fieldCount = 0;
  uint16_t recordDataLen = 0;       // sum of dataLen, in 16 bits
  uint32_t recordLength = 0;        // of every data record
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

// A mask in the text pool on its own, for digit fields of format 127 to
// share (see poolMask and mask).
struct PooledMask {
  uint16_t offset = 0;      // from the text pool's first byte
  uint8_t length = 0;       // characters: a mask field's displayLen
  uint8_t digitPlaces = 0;  // its '0's: a mask field's dataLen
};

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

  size_t index() const { return index_; }
  // The record as it will be written (layout applied).
  FieldRecord record() const;

 private:
  friend class DatabaseBuilder;
  FieldHandle(DatabaseBuilder* builder, size_t index) : builder_(builder), index_(index) {}
  DatabaseBuilder* builder_;
  size_t index_;
};

class DatabaseBuilder {
 public:
  DatabaseBuilder();
  virtual ~DatabaseBuilder() = default;
  DatabaseBuilder(const DatabaseBuilder&) = default;
  DatabaseBuilder(DatabaseBuilder&&) = default;
  DatabaseBuilder& operator=(const DatabaseBuilder&) = default;
  DatabaseBuilder& operator=(DatabaseBuilder&&) = default;

  // ---- Fields, in field-table order ------------------------------------

  // Text of dataLen bytes, shown dataLen wide unless displayLen is given.
  FieldHandle text(std::string_view name, uint8_t dataLen,
                   std::optional<uint8_t> displayLen = std::nullopt);
  // Digit string: formats kDigitsPlain, kDigitsDashed, kDigitsPhone, or any
  // other byte (readers give null for unknown formats).
  FieldHandle digits(std::string_view name, uint8_t displayLen, uint8_t dataLen,
                     uint8_t format = kDigitsPlain);
  // Digit string of format 127 shaped by `mask` ('0' is a digit place),
  // stored in the text pool for this field alone. displayLen is the mask's
  // length, dataLen its number of digit places. Throws BuildError for a
  // mask without a digit place, longer than 255 characters or holding a
  // NUL byte.
  FieldHandle mask(std::string_view name, std::string_view mask);
  // Digit string of format 127 shaped by a mask already in the text pool,
  // so that several fields share one copy of it.
  FieldHandle mask(std::string_view name, const PooledMask& mask);
  // Number of the given storage kind; displayLen defaults by width.
  FieldHandle number(std::string_view name, uint8_t dataLen, uint8_t storageKind = kStorageInteger,
                     std::optional<uint8_t> displayLen = std::nullopt);
  // Floating-point number (storage kind 1 or 2, dataLen 8 or 4) shown
  // displayLen wide with `decimals` places after the point, which sets
  // splitLen to displayLen - decimals - 1.
  FieldHandle floating(std::string_view name, uint8_t dataLen = 8,
                       uint8_t storageKind = kStorageFloat, uint8_t displayLen = 12,
                       uint8_t decimals = 2);
  FieldHandle date(std::string_view name);  // 6 characters, shown 8 wide
  FieldHandle time(std::string_view name);  // 6 characters, shown 8 wide
  // Choice field with a new list of its own.
  FieldHandle choice(std::string_view name, const std::vector<std::string>& texts);
  // Choice field using an existing choice-table entry (see choiceList), so
  // that several fields can share one list.
  FieldHandle choice(std::string_view name, uint8_t entry);
  // Any type byte (0, 6, 7, 9... included), laid out like the others.
  FieldHandle field(std::string_view name, uint8_t type, uint8_t displayLen, uint8_t dataLen);

  FieldHandle fieldAt(size_t index);
  size_t fieldCount() const { return fields_.size(); }

  // ---- Tables ---------------------------------------------------------

  // A choice list in the text pool and a choice-table entry pointing at it;
  // returns the entry's number (a choice field's format).
  uint8_t choiceList(const std::vector<std::string>& texts);
  // A mask in the text pool (NUL-ended) for mask fields to share. Throws
  // BuildError for the masks that mask() refuses.
  PooledMask poolMask(std::string_view mask);

  // ---- Records -----------------------------------------------------------

  // One record: cells in field order (fewer cells than fields leave the
  // rest zero). Returns the record's offset in the data file.
  uint32_t row(const std::vector<Cell>& cells, uint8_t status = kStatusLive);
  uint32_t deletedRow(const std::vector<Cell>& cells, uint8_t status = kStatusDeleted);
  // A zero record with an end status byte (16 or more).
  uint32_t endRecord(uint8_t status = kStatusEnd);
  // One record's bytes without adding it (for writing records elsewhere),
  // into a buffer of recordLength() bytes.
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
  WrittenFiles writeTo(const std::filesystem::path& directory, const std::string& definitionName,
                       const std::string& dataName) const;

 protected:
  // ---- For a derived builder of files that are not sound ----------------

  // The content of leading block 0 or 1: 32 and 2 zero bytes.
  virtual Bytes leadingBlockContent(size_t which) const;
  // The value written as length word L<k> (0..5) in place of the length of
  // its block, if any.
  virtual std::optional<uint16_t> lengthWordOverride(size_t k) const;
  // Changes the definition file once the text pool ends it.
  virtual void finishDefinition(Bytes& definition) const;
  // Changes the data file once its records are written.
  virtual void finishData(Bytes& data) const;

  // A field record added as it stands; `inNameTable` adds the name to the
  // name table and points nameOffset at it.
  FieldHandle addField(std::string_view name, FieldRecord record, bool inNameTable = true);
  // A choice list whose count byte is `count`, whatever texts.size() is.
  uint8_t addChoiceList(const std::vector<std::string>& texts, uint8_t count);
  // A raw 6-byte choice-table entry; returns its number.
  uint8_t addChoiceEntry(const ChoiceEntry& entry);
  // An entry whose bytes 4-5 hold `poolOffset`.
  static ChoiceEntry choiceEntryFor(uint16_t poolOffset);
  // Raw bytes at the end of the text pool / name table; returns their offset
  // from the table's first byte.
  uint16_t appendToTextPool(std::span<const uint8_t> bytes);
  uint16_t appendToNameTable(std::span<const uint8_t> bytes);
  // Bytes at the end of the data file as they stand, any length; the fields
  // are fixed from here on, as by a row. Returns their offset.
  uint32_t appendToData(std::span<const uint8_t> bytes);

 private:
  friend class FieldHandle;

  struct FieldSpec {
    std::string name;
    FieldRecord record;
    bool autoDataOffset = true;
    bool autoMaskOffset = false;
    uint16_t layoutMaskOffset = 0;
  };
  struct ChoiceListInfo {
    std::vector<std::string> texts;  // empty for a raw entry
    bool known = false;
  };

  FieldSpec& mutableField(size_t index);
  PooledMask placeMask(std::string_view mask, const std::string& owner);
  FieldRecord laidOutRecord(size_t index) const;
  std::vector<FieldRecord> laidOutRecords() const;
  void encodeCell(const Cell& cell, const FieldRecord& rec, size_t index,
                  std::span<uint8_t> record) const;
  const std::vector<std::string>* choiceTexts(uint8_t entry) const;
  void freeze();
  static uint16_t dataLenSum(const std::vector<FieldRecord>& records);
  static uint32_t recordLengthOf(const std::vector<FieldRecord>& records);

  std::vector<FieldSpec> fields_;
  std::vector<ChoiceEntry> choiceTable_;
  std::vector<ChoiceListInfo> choiceLists_;  // parallel to choiceTable_
  Bytes nameTable_;
  Bytes textPool_;
  Bytes data_;
  bool frozen_ = false;
  // Laid-out records, fixed at the first record.
  std::vector<FieldRecord> frozenRecords_;
};

}  // namespace zuved::maker
