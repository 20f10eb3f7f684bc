// entry_points.cpp - the small entry points: contexts, file wrapping, user words, no-ops.
#include "interface/entry_points.h"

#include <cstdlib>
#include <cstring>

#include "interface/output_routines.h"
#include "io/char_file.h"
#include "records/field_plan.h"

extern "C" {

DocumentContext* VwAllocProc(void) {
  auto* ctx = static_cast<DocumentContext*>(std::malloc(sizeof(DocumentContext)));
  if (ctx == nullptr) return nullptr;
  // Hosts call VwLocalUp and VwSetUser before anything uses these; a
  // defined start costs little and keeps a careless host from calling
  // through garbage.
  std::memset(static_cast<void*>(ctx), 0, sizeof *ctx);
  zuved::resetRoutines(ctx);
  return ctx;
}

void VwFreeProc(DocumentContext* ctx) { std::free(ctx); }

void VwLocalUp(HostFile* file, CharFile** charFile, DocumentContext* ctx) {
  CharFile* wrapped = zuved::VwBlockToChar(file);
  if (charFile != nullptr) *charFile = wrapped;
  if (ctx == nullptr) return;
  zuved::resetRoutines(ctx);
  // A new reader may take the place of a freed one: nothing decoded from
  // the old one's buffer may be taken for its.
  zuved::forgetPlan(&ctx->state);
}

void VwLocalDown(CharFile* charFile, HostFile** file, DocumentContext* ctx) {
  if (ctx != nullptr) zuved::forgetPlan(&ctx->state);
  HostFile* host = charFile != nullptr ? zuved::VwCharToBlock(charFile) : nullptr;
  if (file != nullptr) *file = host;
}

void VwSetUser(uint32_t user1, uint32_t user2, DocumentContext* ctx) {
  if (ctx == nullptr) return;
  ctx->userWord1 = user1;
  ctx->userWord2 = user2;
}

void VwGetData(void* positionWords, DocumentContext* ctx) {
  if (positionWords == nullptr || ctx == nullptr) return;
  ZuvedPosition words{ctx->state.recordPos, ctx->state.recordCount};
  std::memcpy(positionWords, &words, sizeof words);
}

void VwSetData(const void* positionWords, DocumentContext* ctx) {
  if (positionWords == nullptr || ctx == nullptr) return;
  ZuvedPosition words;
  std::memcpy(&words, positionWords, sizeof words);
  ctx->state.recordPos = words.recordPos;
  ctx->state.recordCount = words.recordCount;
}

int32_t VwStreamTell(CharFile*, DocumentContext*) { return 0; }
int32_t VwStreamSeek(CharFile*, DocumentContext*) { return 0; }
void VwStreamClose(CharFile*, DocumentContext*) {}
void VwDoSpecial(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}

ZUVED_EXPORT void VwGetSectionData(uint32_t, uint32_t) {}
ZUVED_EXPORT void VwSetSectionData(uint32_t, uint32_t) {}

ZUVED_EXPORT void* SUAlloc(uint32_t count, uint32_t) { return std::calloc(1, count); }

}  // extern "C"
