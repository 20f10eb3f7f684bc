#include "definition/field_record.h"

#include <cstring>

#include "io/char_file.h"

namespace zuved {

int32_t get_field(CharFile* file, uint32_t position, uint32_t* nextPos, FieldDescriptor* out) {
  if (position != *nextPos && VwCharSeek(file, static_cast<int32_t>(position), 0) != 0) return -1;
  uint8_t b[kFieldRecordSize];
  uint32_t got = 0;
  if (const uint8_t* buffered = charTake(file, kFieldRecordSize)) {
    std::memcpy(b, buffered, kFieldRecordSize);
    got = kFieldRecordSize;
  } else {
    for (; got < kFieldRecordSize; ++got) {
      int16_t c = VwCharGet(file);
      if (c == -1) break;
      b[got] = static_cast<uint8_t>(c);
    }
  }
  *nextPos = position + kFieldRecordSize;
  if (got < kFieldRecordSize) return -1;

  out->nameOffset = static_cast<uint16_t>(b[0] | b[1] << 8);
  out->type = b[2];
  out->displayLen = b[3];
  out->subtype = b[4];
  out->splitLen = b[5];
  out->format = b[6];
  out->dataLen = b[7];
  out->spare8 = b[8];
  out->dataOffset = static_cast<uint16_t>(b[9] | b[10] << 8);
  out->spare11 = b[11];
  out->spare12 = b[12];
  out->fieldClass = b[13];
  out->spare14 = static_cast<uint16_t>(b[14] | b[15] << 8);
  return 0;
}

}  // namespace zuved
