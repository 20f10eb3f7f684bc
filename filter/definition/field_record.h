// field_record.h - reading one 16-byte field record of the definition file.
#pragma once

#include "filter_types.h"
#include "io/char_file.h"

namespace zuved {

// The 16 bytes of a field record, little-endian words put together byte by
// byte.
inline void decodeFieldRecord(const uint8_t* b, FieldDescriptor* out) {
  *out = FieldDescriptor::decode(b);
}

// get_field for a record that is not wholly buffered, or that needs a seek.
int32_t getFieldSlow(CharFile* file, uint32_t position, uint32_t* nextPos, FieldDescriptor* out);

// Reads the record at `position` into `out`. `nextPos` is where the caller
// believes the reader stands; callers pass one variable as both, so no seek
// is needed, and it steps on by 16 with each call, also when the end of the
// file cuts the record short. 0, or -1 with `out` unchanged. The record
// loop reads every field record of every record, nearly always from the
// buffer, so that case is inline.
inline int32_t get_field(CharFile* file, uint32_t position, uint32_t* nextPos,
                         FieldDescriptor* out) {
  if (position == *nextPos) {
    if (const uint8_t* buffered = charTake(file, kFieldRecordSize)) {
      *nextPos = position + kFieldRecordSize;
      decodeFieldRecord(buffered, out);
      return 0;
    }
  }
  return getFieldSlow(file, position, nextPos, out);
}

// Whether the open accepts a record of this type and class.
inline bool fieldAccepted(const FieldDescriptor& d) { return format::fieldRecordAccepted(d); }

}  // namespace zuved
