// identity.h - what the filter says about itself: the exported identity
// table, the information items, and the FilterInfo record of every open.
#pragma once

#include "filter_types.h"

extern "C" int32_t VwGetInfo(void* answer, uint32_t item, DocumentContext* ctx);

namespace zuved {
void fillFilterInfo(FilterInfo* info);
}
