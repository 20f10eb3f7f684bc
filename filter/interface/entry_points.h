// entry_points.h - the small entry points of the table: context allocation,
// wrapping the host's file, user and position words, and the no-ops.
#pragma once

#include "filter_types.h"

extern "C" {
DocumentContext* VwAllocProc(void);
void VwFreeProc(DocumentContext* ctx);
void VwLocalUp(HostFile* file, CharFile** charFile, DocumentContext* ctx);
void VwLocalDown(CharFile* charFile, HostFile** file, DocumentContext* ctx);
void VwSetUser(uint32_t user1, uint32_t user2, DocumentContext* ctx);
void VwGetData(void* positionWords, DocumentContext* ctx);
void VwSetData(const void* positionWords, DocumentContext* ctx);
int32_t VwStreamTell(CharFile* file, DocumentContext* ctx);
int32_t VwStreamSeek(CharFile* file, DocumentContext* ctx);
void VwStreamClose(CharFile* file, DocumentContext* ctx);
void VwDoSpecial(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
}
