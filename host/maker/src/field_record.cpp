// field_record.cpp - the field record's disk form.
#include "zuved/maker/field_record.h"

namespace zuved::maker {

// Converts a field record to and from its sixteen bytes on disk. The 16-bit members go low byte
// first, by shifts, so the host's byte order plays no part. encode and decode must agree on every
// offset; the spare members are carried through too, so a decoded record encodes to the same
// bytes.
std::array<uint8_t, kFieldRecordSize> FieldRecord::encode() const {
  return {
      static_cast<uint8_t>(nameOffset & 0xFF),
      static_cast<uint8_t>(nameOffset >> 8),
      type,
      displayLen,
      subtype,
      splitLen,
      format,
      dataLen,
      spare8,
      static_cast<uint8_t>(dataOffset & 0xFF),
      static_cast<uint8_t>(dataOffset >> 8),
      spare11,
      spare12,
      fieldClass,
      static_cast<uint8_t>(spare14 & 0xFF),
      static_cast<uint8_t>(spare14 >> 8),
  };
}

FieldRecord FieldRecord::decode(const std::array<uint8_t, kFieldRecordSize>& b) {
  FieldRecord r;
  r.nameOffset = static_cast<uint16_t>(b[0] | (b[1] << 8));
  r.type = b[2];
  r.displayLen = b[3];
  r.subtype = b[4];
  r.splitLen = b[5];
  r.format = b[6];
  r.dataLen = b[7];
  r.spare8 = b[8];
  // This word starts at an odd offset; bytes 0x34, 0x12 give 0x1234.
  r.dataOffset = static_cast<uint16_t>(b[9] | (b[10] << 8));
  r.spare11 = b[11];
  r.spare12 = b[12];
  r.fieldClass = b[13];
  r.spare14 = static_cast<uint16_t>(b[14] | (b[15] << 8));
  return r;
}

}  // namespace zuved::maker
