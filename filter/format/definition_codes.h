// definition_codes.h - the codes a reader of a definition file reports and
// its callers read: the six length words, the 16-byte field record and the
// codes it holds (type, storage kind, digit layout, field class). The rest of
// the format (database_format.h) builds on these.
//
// Header only and free of everything but the standard library; every number
// on disk is little-endian and is put together byte by byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zuved::format {

// ---------------------------------------------------------------------------
// Little-endian words.

inline constexpr uint16_t readWord(const uint8_t* b) {
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

inline constexpr void writeWord(uint8_t* b, uint16_t word) {
  b[0] = static_cast<uint8_t>(word & 0xFF);
  b[1] = static_cast<uint8_t>(word >> 8);
}

// ---------------------------------------------------------------------------
// The definition file's six length words, in the order they stand.

enum LengthWord : uint8_t {
  kFirstLeadingBlock = 0,   // L0, not interpreted
  kSecondLeadingBlock = 1,  // L1, not interpreted
  kFieldTableLength = 2,    // L2
  kChoiceTableLength = 3,   // L3
  kNameTableLength = 4,     // L4
  kTextPoolLength = 5,      // L5
};
inline constexpr size_t kLengthWordCount = 6;

// The field table's records, each this many bytes.
inline constexpr uint32_t kFieldRecordSize = 16;

// ---------------------------------------------------------------------------
// The codes of a field record.

// Byte 2, the field's type. 0, 6 and 7 are accepted but have no formatter;
// a type above kTypeMaxAccepted refuses the whole definition.
enum FieldType : uint8_t {
  kTypeText = 1,
  kTypeDigits = 2,
  kTypeNumber = 3,
  kTypeDate = 4,
  kTypeTime = 5,
  kTypeChoice = 8,
};
inline constexpr uint8_t kTypeMaxAccepted = 8;

// Byte 13 has no meaning beyond being checked: 5 or more refuses the whole
// definition.
inline constexpr uint8_t kFieldClassMaxAccepted = 4;

// Byte 4 of a number field: how the number is stored.
enum StorageKind : uint8_t {
  kStorageInteger = 0,   // 1, 2 or 4 byte integer; 8 bytes: a double
  kStorageFloat = 1,     // 8 byte double or 4 byte float
  kStorageFloatAlt = 2,  // as kStorageFloat; announced without the number flag
};

// A number of storage kind 0 is read from 1, 2, 4 or 8 bytes; any other
// width cannot be delivered.
inline constexpr bool integerWidthReadable(uint8_t dataLen) {
  return dataLen == 1 || dataLen == 2 || dataLen == 4 || dataLen == 8;
}

// Dates and times: six stored characters shown 8 wide; a field of another
// display length cannot be delivered.
inline constexpr uint8_t kDateTimeDisplayLen = 8;
inline constexpr uint8_t kDateTimeStoredLen = 6;

// Byte 6 of a digit string: its layout.
enum DigitsFormat : uint8_t {
  kDigitsPlain = 0,   // the digits as stored
  kDigitsDashed = 3,  // ddd-dd-dddd
  kDigitsPhone = 4,   // (ddd)-ddd-dddd
  kDigitsMask = 127,  // shaped by a mask in the text pool
};

// ---------------------------------------------------------------------------
// The 16-byte field record, where each member stands in it.

enum FieldRecordOffset : uint8_t {
  kNameOffsetAt = 0,  // word
  kTypeAt = 2,
  kDisplayLenAt = 3,
  kSubtypeAt = 4,
  kSplitLenAt = 5,
  kFormatAt = 6,
  kDataLenAt = 7,
  kSpare8At = 8,
  kDataOffsetAt = 9,  // word
  kSpare11At = 11,
  kSpare12At = 12,
  kFieldClassAt = 13,
  kSpare14At = 14,  // word
};

// One field record, decoded. Every byte of the record is a member, the
// meaningless spares included, so that a record survives decode and encode
// unchanged. 16-bit members hold the little-endian disk word; 8-bit members
// the disk byte unchanged.
struct FieldRecord {
  uint16_t nameOffset = 0;  // the name's offset in the name table
  uint8_t type = 0;         // FieldType
  uint8_t displayLen = 0;   // display length in characters
  uint8_t subtype = 0;      // StorageKind; low byte of a mask offset
  uint8_t splitLen = 0;     // float split; high byte of a mask offset
  uint8_t format = 0;       // DigitsFormat; a choice field's choice entry
  uint8_t dataLen = 0;      // bytes in a data record
  uint8_t spare8 = 0;
  uint16_t dataOffset = 0;  // offset inside the data record
  uint8_t spare11 = 0;
  uint8_t spare12 = 0;
  uint8_t fieldClass = 0;  // refused above kFieldClassMaxAccepted
  uint16_t spare14 = 0;

  // Reads the record from its 16 bytes.
  static constexpr FieldRecord decode(const uint8_t* b) {
    FieldRecord r;
    r.nameOffset = readWord(b + kNameOffsetAt);
    r.type = b[kTypeAt];
    r.displayLen = b[kDisplayLenAt];
    r.subtype = b[kSubtypeAt];
    r.splitLen = b[kSplitLenAt];
    r.format = b[kFormatAt];
    r.dataLen = b[kDataLenAt];
    r.spare8 = b[kSpare8At];
    r.dataOffset = readWord(b + kDataOffsetAt);
    r.spare11 = b[kSpare11At];
    r.spare12 = b[kSpare12At];
    r.fieldClass = b[kFieldClassAt];
    r.spare14 = readWord(b + kSpare14At);
    return r;
  }
  static constexpr FieldRecord decode(const std::array<uint8_t, kFieldRecordSize>& b) {
    return decode(b.data());
  }

  // Writes the record's 16 bytes to `out`.
  constexpr void encodeInto(uint8_t* out) const {
    writeWord(out + kNameOffsetAt, nameOffset);
    out[kTypeAt] = type;
    out[kDisplayLenAt] = displayLen;
    out[kSubtypeAt] = subtype;
    out[kSplitLenAt] = splitLen;
    out[kFormatAt] = format;
    out[kDataLenAt] = dataLen;
    out[kSpare8At] = spare8;
    writeWord(out + kDataOffsetAt, dataOffset);
    out[kSpare11At] = spare11;
    out[kSpare12At] = spare12;
    out[kFieldClassAt] = fieldClass;
    writeWord(out + kSpare14At, spare14);
  }
  constexpr std::array<uint8_t, kFieldRecordSize> encode() const {
    std::array<uint8_t, kFieldRecordSize> b{};
    encodeInto(b.data());
    return b;
  }

  // A digit string of format kDigitsMask keeps its mask's offset from the
  // start of the text pool in the word of bytes 4 and 5.
  constexpr uint16_t maskOffset() const { return static_cast<uint16_t>(subtype | splitLen << 8); }
  constexpr void setMaskOffset(uint16_t offset) {
    subtype = static_cast<uint8_t>(offset & 0xFF);
    splitLen = static_cast<uint8_t>(offset >> 8);
  }

  bool operator==(const FieldRecord&) const = default;
};

// Whether a reader accepts the record; one refused record refuses the file.
inline constexpr bool fieldRecordAccepted(const FieldRecord& r) {
  return r.type <= kTypeMaxAccepted && r.fieldClass <= kFieldClassMaxAccepted;
}

}  // namespace zuved::format
