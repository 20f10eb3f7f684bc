#include "interface/output_routines.h"

extern "C" void SODummy(void) {}

namespace zuved {

int routineSlot(int16_t id) {
  if (id < 1 || id > kRoutineSlots) return -1;
  // Ids 14 to 16 are stored out of order; every other id sits at id - 1.
  switch (id) {
    case 14: return 15;
    case 15: return 13;
    case 16: return 14;
    default: return id - 1;
  }
}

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
