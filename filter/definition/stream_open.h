// stream_open.h - opening a document: the header walk, the field table, the
// tables that follow it, and the proof that the data file opens.
#pragma once

#include "filter_types.h"

extern "C" int32_t VwStreamOpen(CharFile* file, uint32_t unused, const char* name, FilterInfo* info,
                                DocumentContext* ctx);
