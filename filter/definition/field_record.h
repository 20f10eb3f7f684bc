// field_record.h - reading one 16-byte field record of the definition file.
#ifndef ZUVED_DEFINITION_FIELD_RECORD_H
#define ZUVED_DEFINITION_FIELD_RECORD_H

#include "filter_types.h"

namespace zuved {

// Reads the record at `position` into `out`. `nextPos` is where the caller
// believes the reader stands; callers pass one variable as both, so no seek
// is needed, and it steps on by 16 with each call, also when the end of the
// file cuts the record short. 0, or -1 with `out` unchanged.
int32_t get_field(CharFile* file, uint32_t position, uint32_t* nextPos, FieldDescriptor* out);

// Whether the open accepts a record of this type and class.
inline bool fieldAccepted(const FieldDescriptor& d) {
  return d.type <= kTypeMaxAccepted && d.fieldClass <= kFieldClassMaxAccepted;
}

}  // namespace zuved

#endif
