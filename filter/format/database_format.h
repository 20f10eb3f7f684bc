// database_format.h - the database's file format, described once: the
// definition file's header words and tables and the walk that finds them,
// the data file's records and status byte, and the data file's name, over
// the length words, field record and codes of definition_codes.h. The
// filter, the host library, the check and the maker all take these facts
// from here.
//
// Header only and free of everything but the standard library: no
// allocation, no exceptions, no state. Every number on disk is little-endian
// and is put together byte by byte, whatever the machine's byte order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

#include "definition_codes.h"

namespace zuved::format {

// ---------------------------------------------------------------------------
// Definition file: a chain of blocks, each a 16-bit length word and then that
// many bytes. Six of them, in this order. Where a length word is added to a
// position it counts as a signed 16-bit number, so a sound block is shorter
// than 32768 bytes.

inline constexpr uint32_t kLengthWordSize = 2;
inline constexpr uint32_t kLongestBlock = 32767;

// A length word as it is added to a position.
inline constexpr int32_t lengthAsOffset(uint16_t word) { return static_cast<int16_t>(word); }

// In a sound file the two leading blocks and the first three length words
// fill offsets 0 to 39 exactly. The field table always begins at 40, a
// constant, whatever L0 and L1 say; L2 is read at 4 + L0 + L1.
inline constexpr uint32_t kLeadingBlocksLength = 34;  // L0 + L1
inline constexpr uint32_t kFieldTableLengthPos = 38;  // where L2 stands
inline constexpr uint32_t kFieldTablePos = 40;

// The field table holds L2 / 16 records; record n lies at 40 + 16 n.
inline constexpr uint32_t fieldRecordPos(uint32_t index) {
  return kFieldTablePos + kFieldRecordSize * index;
}
// The field count that L2 gives, L2 taken as signed and the division
// truncating toward zero; 0 or less is no field table at all.
inline constexpr int32_t fieldCountOf(uint16_t l2) {
  return lengthAsOffset(l2) / static_cast<int32_t>(kFieldRecordSize);
}

// Each table begins right after its length word: the choice table at
// 42 + L2, the name table at 44 + L2 + L3, the text pool at
// 46 + L2 + L3 + L4.
inline constexpr uint32_t tableAfterLengthWord(uint32_t lengthWordPos) {
  return lengthWordPos + kLengthWordSize;
}

// The choice table: one 6-byte entry per choice field, numbered by the
// field's format byte. Bytes 4-5 of an entry hold the offset of the field's
// choice list from the text pool's first byte, a signed 16-bit word; the
// list is a count byte, then the texts of choices 1, 2, ... each ended by a
// zero byte.
inline constexpr uint32_t kChoiceEntrySize = 6;
inline constexpr uint32_t kChoiceListOffsetAt = 4;

// ---------------------------------------------------------------------------
// The walk from the length words to the tables, written once for every
// reader of a definition file: the filter through its buffered reader, the
// host library and the check over bytes in memory.
//
// The walk asks a callable for each length word in turn,
//   readWordAt(LengthWord k, uint32_t position) -> std::optional<uint16_t>,
// none when the word cannot be read there; it stops at the first word that
// cannot be read. Positions are 32 bits and wrap as the reader's do, so a
// block length that walks back before the file's start gives a position
// that reads as negative.
//
// The field table stands between L2 and L3, and a reader that reads it in
// the same pass (the filter) walks in two halves: walkToFieldTable, the
// field table (passFieldTable), then walkPastFieldTable. A reader that does
// not care when the table is read takes both halves at once with
// walkDefinition.

// Where a walk stopped short.
enum class WalkFault : uint8_t {
  kNone,              // every word asked for was read
  kFirstWordMissing,  // L0 cannot be read: the file is empty (an open's -3)
  kWordMissing,       // a later word cannot be read (an open's -2)
};

struct LengthWordPlace {
  bool reached = false;           // the walk came as far as this word
  uint32_t pos = 0;               // where it stands, or would stand
  std::optional<uint16_t> value;  // none: it cannot be read there
};

struct DefinitionLayout {
  std::array<LengthWordPlace, kLengthWordCount> words{};
  WalkFault fault = WalkFault::kNone;
  LengthWord faultWord = kFirstLeadingBlock;  // the word that cannot be read
  int32_t fieldCount = 0;                     // fieldCountOf(L2), once L2 is read
  uint32_t fieldTablePos = kFieldTablePos;
  // Each table's first byte, once its length word is read; 0 before.
  uint32_t choiceTablePos = 0;
  uint32_t nameTablePos = 0;
  uint32_t textPoolPos = 0;

  // Block k's length as it is added to a position; word k must be read.
  constexpr int32_t length(LengthWord k) const { return lengthAsOffset(*words[k].value); }
  // The position after block k, where the chain goes on.
  constexpr uint32_t blockEnd(LengthWord k) const {
    return tableAfterLengthWord(words[k].pos) + static_cast<uint32_t>(length(k));
  }
};

namespace detail {

template <class ReadWordAt>
constexpr bool readLengthWord(DefinitionLayout& layout, LengthWord k, uint32_t pos,
                              ReadWordAt& readWordAt) {
  LengthWordPlace& word = layout.words[k];
  word.reached = true;
  word.pos = pos;
  word.value = readWordAt(k, pos);
  if (word.value) return true;
  layout.fault = k == kFirstLeadingBlock ? WalkFault::kFirstWordMissing : WalkFault::kWordMissing;
  layout.faultWord = k;
  return false;
}

}  // namespace detail

// L0 at 0, L1 after the first leading block, L2 after the second; then the
// field count. L2 is read wherever the leading blocks put it, but the field
// table stays at 40. False at the first word that cannot be read.
template <class ReadWordAt>
constexpr bool walkToFieldTable(DefinitionLayout& layout, ReadWordAt&& readWordAt) {
  uint32_t pos = 0;
  for (LengthWord k : {kFirstLeadingBlock, kSecondLeadingBlock, kFieldTableLength}) {
    if (!detail::readLengthWord(layout, k, pos, readWordAt)) return false;
    pos = layout.blockEnd(k);
  }
  layout.fieldCount = fieldCountOf(*layout.words[kFieldTableLength].value);
  return true;
}

// L3 at 40 + L2, L4 and L5 each after the table before; each table begins
// right after its length word. Needs a walkToFieldTable that succeeded.
template <class ReadWordAt>
constexpr bool walkPastFieldTable(DefinitionLayout& layout, ReadWordAt&& readWordAt) {
  uint32_t pos = layout.fieldTablePos + static_cast<uint32_t>(layout.length(kFieldTableLength));
  uint32_t* const starts[] = {&layout.choiceTablePos, &layout.nameTablePos, &layout.textPoolPos};
  for (LengthWord k : {kChoiceTableLength, kNameTableLength, kTextPoolLength}) {
    if (!detail::readLengthWord(layout, k, pos, readWordAt)) return false;
    *starts[k - kChoiceTableLength] = tableAfterLengthWord(pos);
    pos = layout.blockEnd(k);
  }
  return true;
}

template <class ReadWordAt>
constexpr DefinitionLayout walkDefinition(ReadWordAt&& readWordAt) {
  DefinitionLayout layout;
  if (walkToFieldTable(layout, readWordAt)) walkPastFieldTable(layout, readWordAt);
  return layout;
}

// The record data length as a reader keeps it: a sum of dataLen in 16
// signed bits, wrapping.
inline constexpr int16_t addRecordDataLen(int16_t sum, uint8_t dataLen) {
  return static_cast<int16_t>(sum + dataLen);
}

// How the field table pass ended. Only kWhole opens the file.
enum class FieldTableEnd : uint8_t {
  kWhole,     // every record read and accepted
  kNoRecord,  // a field count of 0 or less: the pass never starts
  kCut,       // a record cannot be read whole
  kRefused,   // a record fieldRecordAccepted refuses
};

struct FieldTablePass {
  FieldTableEnd end = FieldTableEnd::kNoRecord;
  int32_t recordsAccepted = 0;  // before the pass ended
  int16_t recordDataLen = 0;    // their dataLen, as addRecordDataLen sums it
};

// Reads the field count's records in order through
//   readRecord(uint32_t index) -> std::optional<FieldRecord>
// (none when record `index` cannot be read whole), stopping at the first
// that cannot be read or is refused.
template <class ReadRecord>
constexpr FieldTablePass passFieldTable(int32_t fieldCount, ReadRecord&& readRecord) {
  FieldTablePass pass;
  if (fieldCount <= 0) return pass;
  for (int32_t index = 0; index < fieldCount; ++index) {
    const std::optional<FieldRecord> record = readRecord(static_cast<uint32_t>(index));
    if (!record) {
      pass.end = FieldTableEnd::kCut;
      return pass;
    }
    if (!fieldRecordAccepted(*record)) {
      pass.end = FieldTableEnd::kRefused;
      return pass;
    }
    pass.recordDataLen = addRecordDataLen(pass.recordDataLen, record->dataLen);
    ++pass.recordsAccepted;
  }
  pass.end = FieldTableEnd::kWhole;
  return pass;
}

// A definition file's bytes in memory as the walk and the pass read them:
// nothing stands at a position that reads as negative in 32 bits (a reader
// cannot seek there) or past the last byte.
struct DefinitionBytes {
  std::span<const uint8_t> bytes;

  constexpr bool holds(uint32_t pos, uint32_t count) const {
    return static_cast<int32_t>(pos) >= 0 && uint64_t{pos} + count <= bytes.size();
  }
  constexpr std::optional<uint16_t> operator()(LengthWord, uint32_t pos) const {
    if (!holds(pos, kLengthWordSize)) return std::nullopt;
    return readWord(bytes.data() + pos);
  }
  constexpr std::optional<FieldRecord> record(uint32_t index) const {
    const uint32_t pos = fieldRecordPos(index);
    if (!holds(pos, kFieldRecordSize)) return std::nullopt;
    return FieldRecord::decode(bytes.data() + pos);
  }
  constexpr FieldTablePass passFieldTable(int32_t fieldCount) const {
    return format::passFieldTable(fieldCount, [this](uint32_t index) { return record(index); });
  }
};

// ---------------------------------------------------------------------------
// Data file: records of one length, back to back from offset 0, no header.
// Byte 0 of a record is its status byte; each field's bytes lie at its
// dataOffset; every other byte is not interpreted.

// The record length from the sum of the fields' dataLen and the field count:
// the status byte, the fields, and (fieldCount - 1) / 8 + 2 bytes no field
// covers. The division truncates toward zero. Wide arithmetic, so that no
// sum of 16-bit lengths overflows.
inline constexpr int64_t recordLength(int64_t recordDataLen, int64_t fieldCount) {
  return recordDataLen + (fieldCount - 1) / 8 + 3;
}

// The status byte. Even below 16 (0, 2, ... 14) is a live record; odd below
// 16 is a deleted one, stepped over; 16 to 255 ends the data, and neither
// that record nor anything after it is read.
inline constexpr uint8_t kStatusLive = 0;
inline constexpr uint8_t kStatusDeleted = 1;
inline constexpr uint8_t kStatusEndOfData = 16;

inline constexpr bool statusEndsData(uint8_t status) { return status >= kStatusEndOfData; }
inline constexpr bool statusDeleted(uint8_t status) {
  return (status & 1) != 0 && !statusEndsData(status);
}
inline constexpr bool statusLive(uint8_t status) {
  return (status & 1) == 0 && !statusEndsData(status);
}

// ---------------------------------------------------------------------------
// The data file's name: the definition file's name with everything after its
// last full stop replaced by "dbm" (lowercase, whatever the old extension's
// case). The part up to and including the full stop is kept, directories
// included, so a full stop in a directory counts when no later one follows:
// CUST.DBA gives CUST.dbm, X.Y.Z gives X.Y.dbm, OLD.V2/CUST gives OLD.dbm.

inline constexpr char kDataExtension[] = "dbm";
inline constexpr size_t kDataExtensionLength = sizeof kDataExtension - 1;

// The index of the full stop that the data file's name keeps, in the
// `length` characters at `name`; -1 when no full stop stands after the first
// character (no full stop, only a leading one, one character, empty), or
// when the data file's name and its terminator would not fit in `room`
// bytes.
inline constexpr int64_t dataNameStop(const char* name, size_t length, size_t room) {
  for (size_t i = length; i-- > 1;) {
    if (name[i] == '.') {
      if (room < i + 1 + kDataExtensionLength + 1) return -1;
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}
inline constexpr int64_t dataNameStop(const char* name, size_t length) {
  return dataNameStop(name, length, SIZE_MAX);
}

// ---------------------------------------------------------------------------
// Limits.

// The reader's data window: a record longer than this is never read.
inline constexpr uint32_t kWindowSize = 2048;

// A reader keeps 40 bytes of a field's name, its NUL included when it fits,
// so a name of up to 39 characters arrives whole and terminated.
inline constexpr size_t kNameFieldSize = 40;
inline constexpr size_t kLongestFieldName = kNameFieldSize - 1;

// The longest choice text a reader hands over whole.
inline constexpr size_t kLongestChoiceText = 254;

}  // namespace zuved::format
