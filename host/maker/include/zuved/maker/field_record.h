// field_record.h - the 16-byte field record of a definition file.
//
// Every byte of the record is a member here, the meaningless spares
// included, so that a database can be written with any record a reader may
// meet. Words are little-endian on disk whatever the machine's order.
#ifndef ZUVED_MAKER_FIELD_RECORD_H
#define ZUVED_MAKER_FIELD_RECORD_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace zuved::maker {

inline constexpr size_t kFieldRecordSize = 16;

// Values of FieldRecord::type. 0, 6 and 7 are accepted by readers but carry
// no formatter; anything above 8 is refused.
enum FieldTypeCode : uint8_t {
  kTypeText = 1,
  kTypeDigits = 2,
  kTypeNumber = 3,
  kTypeDate = 4,
  kTypeTime = 5,
  kTypeChoice = 8,
};

// Values of FieldRecord::format for digit strings.
enum DigitsFormat : uint8_t {
  kDigitsPlain = 0,   // the digits as stored
  kDigitsDashed = 3,  // ddd-dd-dddd
  kDigitsPhone = 4,   // (ddd)-ddd-dddd
  kDigitsMask = 127,  // shaped by a mask in the text pool
};

// Values of FieldRecord::subtype for numbers: the storage kind.
enum StorageKind : uint8_t {
  kStorageInteger = 0,  // 1, 2 or 4 byte integer; 8 bytes: a double
  kStorageFloat = 1,    // 8 byte double or 4 byte float
  kStorageFloatAlt = 2, // as kStorageFloat; announced without the number flag
};

struct FieldRecord {
  uint16_t nameOffset = 0;  // bytes 0-1: the name's offset in the name table
  uint8_t type = 0;         // byte 2: FieldTypeCode
  uint8_t displayLen = 0;   // byte 3
  uint8_t subtype = 0;      // byte 4: storage kind; low byte of a mask offset
  uint8_t splitLen = 0;     // byte 5: float split; high byte of a mask offset
  uint8_t format = 0;       // byte 6: digits format; choice-table entry
  uint8_t dataLen = 0;      // byte 7: bytes in a data record
  uint8_t spare8 = 0;       // byte 8
  uint16_t dataOffset = 0;  // bytes 9-10: offset inside the data record
  uint8_t spare11 = 0;      // byte 11
  uint8_t spare12 = 0;      // byte 12
  uint8_t fieldClass = 0;   // byte 13: readers refuse 5 or more
  uint16_t spare14 = 0;     // bytes 14-15

  std::array<uint8_t, kFieldRecordSize> encode() const;
  static FieldRecord decode(const std::array<uint8_t, kFieldRecordSize>& bytes);

  // Digit strings of format 127 keep their mask's offset from the start of
  // the text pool in the word of bytes 4 and 5.
  uint16_t maskOffset() const {
    return static_cast<uint16_t>(subtype | (splitLen << 8));
  }
  void setMaskOffset(uint16_t offset) {
    subtype = static_cast<uint8_t>(offset & 0xFF);
    splitLen = static_cast<uint8_t>(offset >> 8);
  }

  bool operator==(const FieldRecord&) const = default;
};

}  // namespace zuved::maker

#endif  // ZUVED_MAKER_FIELD_RECORD_H
