// entry_table.cpp - VwGetRtns: the entry-point table handed to the host. Its
// order is the contract.
#include "definition/columns.h"
#include "definition/stream_open.h"
#include "interface/entry_points.h"
#include "interface/identity.h"
#include "interface/output_routines.h"
#include "records/record_loop.h"

namespace {
// Erases the signature so that entry points of different types fit one table; a caller must cast
// back to the real type before calling.
template <typename F>
ZuvedRoutine entry(F* f) {
  return reinterpret_cast<ZuvedRoutine>(f);
}
}  // namespace

// VwGetData and VwSetData copy exactly this struct through an untyped pointer, and VwGetInfo
// reports its size as 8, so all three must agree.
static_assert(sizeof(ZuvedPosition) == 8, "position words are 8 bytes");

// Every slot except the DO_SPECIAL one is written whatever entryCount says, so the table must have
// room for them.
extern "C" ZUVED_EXPORT void VwGetRtns(ZuvedRoutine* table, uint32_t entryCount) {
  if (table == nullptr) return;
  table[ZUVED_ENTRY_STREAM_OPEN] = entry(&VwStreamOpen);
  table[ZUVED_ENTRY_STREAM_SECTION] = entry(&VwStreamSection);
  table[ZUVED_ENTRY_STREAM_READ] = entry(&VwStreamRead);
  table[ZUVED_ENTRY_STREAM_TELL] = entry(&VwStreamTell);
  table[ZUVED_ENTRY_STREAM_SEEK] = entry(&VwStreamSeek);
  table[ZUVED_ENTRY_GET_INFO] = entry(&VwGetInfo);
  table[ZUVED_ENTRY_GET_DATA] = entry(&VwGetData);
  table[ZUVED_ENTRY_SET_DATA] = entry(&VwSetData);
  table[ZUVED_ENTRY_LOCAL_UP] = entry(&VwLocalUp);
  table[ZUVED_ENTRY_LOCAL_DOWN] = entry(&VwLocalDown);
  table[ZUVED_ENTRY_ALLOC_PROC] = entry(&VwAllocProc);
  table[ZUVED_ENTRY_FREE_PROC] = entry(&VwFreeProc);
  table[ZUVED_ENTRY_SET_USER] = entry(&VwSetUser);
  table[ZUVED_ENTRY_SET_SO_RTN] = entry(&VwSetSoRtn);
  table[ZUVED_ENTRY_STREAM_CLOSE] = entry(&VwStreamClose);
  // Written as null so that no stale value stays in the host's table.
  table[ZUVED_ENTRY_RESERVED15] = nullptr;
  table[ZUVED_ENTRY_RESERVED16] = nullptr;
  table[ZUVED_ENTRY_STREAM_READ_RECORD] = entry(&VwStreamReadRecord);
  // Only the low 16 bits count: 0x10000 reads as 0 and leaves this slot untouched, not nulled.
  if ((entryCount & 0xFFFFu) >= ZUVED_ENTRY_COUNT)
    table[ZUVED_ENTRY_DO_SPECIAL] = entry(&VwDoSpecial);
}
