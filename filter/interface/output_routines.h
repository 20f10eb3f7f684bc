// output_routines.h - the table of the host's output routines and the typed
// calls through which the filter reaches them.
#pragma once

#include "filter_types.h"

extern "C" {
// The do-nothing routine that fills every empty slot. It is never called
// through a slot: its address marks the slot as empty, and the filter
// answers for it (the answer of a do-nothing routine is its own first
// argument), so no routine is ever called through a type it does not have.
void SODummy(void);

void VwSetSoRtn(uint32_t id, ZuvedRoutine routine, DocumentContext* ctx);
}

namespace zuved {

// Slot of an output routine id, or -1 for an id outside 1 to 65. Inline,
// so that the slot of every call the filter makes is a constant.
constexpr int routineSlot(int16_t id) {
  if (id < 1 || id > kRoutineSlots) return -1;
  // Ids 14 to 16 are stored out of order; every other id sits at id - 1.
  switch (id) {
    case 14: return 15;
    case 15: return 13;
    case 16: return 14;
    default: return id - 1;
  }
}

void resetRoutines(DocumentContext* ctx);

inline ZuvedRoutine routineAt(int id, const DocumentContext* ctx) {
  return ctx->routines[routineSlot(static_cast<int16_t>(id))];
}
inline bool isDummy(ZuvedRoutine r) { return r == &SODummy; }

inline int32_t callBoundary(uint32_t kind, uint32_t pos, DocumentContext* ctx) {
  ZuvedRoutine r = routineAt(SOBoundaryId, ctx);
  if (isDummy(r)) return static_cast<int32_t>(kind);
  return reinterpret_cast<SOBoundaryFn>(r)(kind, pos, ctx->userWord1, ctx->userWord2);
}

inline void callFieldValue(const void* value, DocumentContext* ctx) {
  ZuvedRoutine r = routineAt(SOFieldValueId, ctx);
  if (!isDummy(r)) reinterpret_cast<SOFieldValueFn>(r)(value, ctx->userWord1, ctx->userWord2);
}

inline void callColumnsBegin(DocumentContext* ctx) {
  ZuvedRoutine r = routineAt(SOColumnsBeginId, ctx);
  if (!isDummy(r)) reinterpret_cast<SOColumnsBeginFn>(r)(ctx->userWord1, ctx->userWord2);
}

inline void callColumn(const ColumnInfo* column, DocumentContext* ctx) {
  ZuvedRoutine r = routineAt(SOColumnId, ctx);
  if (!isDummy(r)) reinterpret_cast<SOColumnFn>(r)(column, ctx->userWord1, ctx->userWord2);
}

inline void callColumnsEnd(DocumentContext* ctx) {
  ZuvedRoutine r = routineAt(SOColumnsEndId, ctx);
  if (!isDummy(r)) reinterpret_cast<SOColumnsEndFn>(r)(ctx->userWord1, ctx->userWord2);
}

inline void callSectionKind(uint32_t kind, DocumentContext* ctx) {
  ZuvedRoutine r = routineAt(SOSectionKindId, ctx);
  if (!isDummy(r)) reinterpret_cast<SOSectionKindFn>(r)(kind, ctx->userWord1, ctx->userWord2);
}

inline void callSectionParameter(uint32_t a, uint32_t b, DocumentContext* ctx) {
  ZuvedRoutine r = routineAt(SOSectionParameterId, ctx);
  if (!isDummy(r)) reinterpret_cast<SOSectionParameterFn>(r)(a, b, ctx->userWord1, ctx->userWord2);
}

}  // namespace zuved
