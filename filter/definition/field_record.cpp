// field_record.cpp - get_field's reading of a field record that is not wholly
// buffered, or that needs a seek first.
#include "definition/field_record.h"

#include <cstring>

#include "io/char_file.h"

namespace zuved {

int32_t getFieldSlow(CharFile* file, uint32_t position, uint32_t* nextPos, FieldDescriptor* out) {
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
  decodeFieldRecord(b, out);
  return 0;
}

}  // namespace zuved
