// file_format.h - the facts of the "DataEase 4.x" file format, stated once:
// the definition file's header and tables, the field record and its codes,
// the accepted ranges, the data file's records, status byte and name. Header
// only, depending on nothing but the standard library.
#ifndef ZUVED_FORMAT_FILE_FORMAT_H
#define ZUVED_FORMAT_FILE_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zuved::format {

// ---- Definition file ------------------------------------------------------

// A chain of blocks, each a little-endian length word and that many bytes.
// Six length words: two leading blocks (L0, L1), the field table (L2), the
// choice table (L3), the name table (L4), the text pool (L5).
inline constexpr int kLengthWordCount = 6;
inline constexpr uint32_t kLengthWordSize = 2;
// A length word added to a position counts as a signed 16-bit number.
inline constexpr int32_t lengthAsOffset(uint16_t word) {
  return static_cast<int16_t>(word);
}
// The field table begins at this fixed offset, whatever L0 and L1 say; in a
// sound file the leading blocks fill the bytes before it (L0 + L1 = 34).
inline constexpr uint32_t kFieldTablePos = 40;
inline constexpr uint32_t kLeadingBlocksSize = 34;

// One 16-byte record per field; the field count is L2 / 16, L2 signed.
inline constexpr uint32_t kFieldRecordSize = 16;
inline constexpr int32_t fieldCountOf(uint16_t l2) {
  return lengthAsOffset(l2) / static_cast<int32_t>(kFieldRecordSize);
}

// Choice-table entries: 6 bytes, the entry of a choice field at
// choiceTablePos + 6 * format; bytes 4-5 hold the list's offset from the
// text pool's first byte (signed 16-bit). A list is a count byte, then the
// texts of choices 1, 2, ... each ended by a zero byte.
inline constexpr uint32_t kChoiceEntrySize = 6;
inline constexpr uint32_t kChoiceListOffsetByte = 4;
inline constexpr size_t kChoiceTextMax = 254;  // longer texts are cut

// Names: NUL-ended strings in the name table at nameTablePos + nameOffset;
// a column name holds at most 40 bytes (39 and a terminator).
inline constexpr size_t kNameFieldSize = 40;

enum FieldType : uint8_t {
  kTypeText = 1,
  kTypeDigits = 2,
  kTypeNumber = 3,
  kTypeDate = 4,
  kTypeTime = 5,
  kTypeChoice = 8,
};
// The open refuses a record whose type or field class lies above these.
inline constexpr uint8_t kTypeMaxAccepted = 8;
inline constexpr uint8_t kFieldClassMaxAccepted = 4;

// Number fields: the subtype byte is the storage kind.
enum StorageKind : uint8_t {
  kStorageInteger = 0,  // 1, 2 or 4 byte integer; 8 bytes a double
  kStorageFloat = 1,    // 8 byte double, else a 4 byte float
  kStorageFloatAlt = 2, // as kStorageFloat
};
inline constexpr bool integerWidthReadable(uint8_t dataLen) {
  return dataLen == 1 || dataLen == 2 || dataLen == 4 || dataLen == 8;
}

// Digit-string fields: the format byte.
enum DigitsFormat : uint8_t {
  kDigitsPlain = 0,
  kDigitsDashed = 3,
  kDigitsPhone = 4,
  kDigitsMask = 127,  // shaped by a mask in the text pool
};
// Dates and times are six stored characters shown 8 wide; another display
// length cannot be delivered.
inline constexpr uint8_t kDateTimeStored = 6;
inline constexpr uint8_t kDateTimeDisplayLen = 8;

// One field record as stored, words little-endian.
struct FieldRecord {
  uint16_t nameOffset = 0;  // bytes 0-1
  uint8_t type = 0;         // byte 2
  uint8_t displayLen = 0;   // byte 3
  uint8_t subtype = 0;      // byte 4: storage kind; mask offset, low byte
  uint8_t splitLen = 0;     // byte 5: mask offset, high byte
  uint8_t format = 0;       // byte 6: digits format; choice-table entry
  uint8_t dataLen = 0;      // byte 7
  uint8_t spare8 = 0;       // byte 8
  uint16_t dataOffset = 0;  // bytes 9-10: inside the data record
  uint8_t spare11 = 0;      // byte 11
  uint8_t spare12 = 0;      // byte 12
  uint8_t fieldClass = 0;   // byte 13
  uint16_t spare14 = 0;     // bytes 14-15

  // A mask's offset from the text pool's first byte: the word of bytes 4-5.
  constexpr uint16_t maskOffset() const {
    return static_cast<uint16_t>(subtype | splitLen << 8);
  }
  constexpr bool accepted() const {
    return type <= kTypeMaxAccepted && fieldClass <= kFieldClassMaxAccepted;
  }
};

inline constexpr FieldRecord decodeFieldRecord(const uint8_t* b) {
  FieldRecord r;
  r.nameOffset = static_cast<uint16_t>(b[0] | b[1] << 8);
  r.type = b[2];
  r.displayLen = b[3];
  r.subtype = b[4];
  r.splitLen = b[5];
  r.format = b[6];
  r.dataLen = b[7];
  r.spare8 = b[8];
  r.dataOffset = static_cast<uint16_t>(b[9] | b[10] << 8);
  r.spare11 = b[11];
  r.spare12 = b[12];
  r.fieldClass = b[13];
  r.spare14 = static_cast<uint16_t>(b[14] | b[15] << 8);
  return r;
}

// ---- Data file --------------------------------------------------------------

// Fixed-length records back to back from offset 0, no header. recordDataLen
// is the sum of the fields' dataLen kept in 16 bits (signed); a count below
// 1 or a length below 1 gives no records.
inline constexpr int32_t recordLength(int16_t recordDataLen, int32_t fieldCount) {
  if (fieldCount < 1) return 0;
  return static_cast<int32_t>(recordDataLen) + (fieldCount - 1) / 8 + 3;
}
// Byte 0 of a record: even below 16 live, odd below 16 deleted, 16 or more
// ends the data (as does the end of the file, or a record cut short).
inline constexpr uint8_t kFirstEndStatus = 16;
inline constexpr bool statusEndsData(uint8_t s) { return s >= kFirstEndStatus; }
inline constexpr bool statusDeleted(uint8_t s) { return (s & 1) != 0 && !statusEndsData(s); }
inline constexpr bool statusLive(uint8_t s) { return (s & 1) == 0 && !statusEndsData(s); }

// Records are read through a window of this many bytes; a longer record can
// never be read.
inline constexpr uint32_t kWindowSize = 2048;

// The data file's name: the definition file's with everything after its last
// full stop replaced by "dbm". The position of that full stop, or npos when
// the name has none after its first character.
inline constexpr std::string_view kDataFileExtension = "dbm";
inline constexpr size_t dataNameStop(std::string_view definitionName) {
  const size_t dot = definitionName.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace zuved::format

#endif
