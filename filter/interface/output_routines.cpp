// output_routines.cpp - installing the host's output routines by id, and the do-nothing routine.
#include "interface/output_routines.h"

extern "C" void SODummy(void) {}

namespace zuved {

void resetRoutines(DocumentContext* ctx) {
  for (ZuvedRoutine& slot : ctx->routines) slot = &SODummy;
}

}  // namespace zuved

extern "C" void VwSetSoRtn(uint32_t id, ZuvedRoutine routine, DocumentContext* ctx) {
  if (ctx == nullptr) return;
  if (routine == nullptr) routine = &SODummy;
  int slot = zuved::routineSlot(static_cast<int16_t>(id & 0xFFFFu));
  if (slot < 0) return;
  ctx->routines[slot] = routine;
}
