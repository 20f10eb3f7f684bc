// record_loop.h - the walk over the data file's records: live records are
// delivered field by field, deleted ones stepped over, and each call ends
// with exactly one boundary.
#pragma once

#include "filter_types.h"

extern "C" {
int32_t VwStreamRead(CharFile* file, DocumentContext* ctx);
void VwStreamReadRecord(CharFile* file, uint32_t position, DocumentContext* ctx);
}

namespace zuved {

// The data file's record length, worked out wide; 0 or less when the
// geometry is not that of an opened table.
int32_t recordLength(const FilterState* s);

}  // namespace zuved
