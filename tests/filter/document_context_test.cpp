// One document's context from allocation to release: the wrapping of the
// host's file, the user and position words, the entries that do nothing,
// and the exported zeroing allocator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "document_session.h"
#include "fake_file_set.h"
#include "interface/entry_points.h"
#include "interface/output_routines.h"
#include "io/char_file.h"
#include "output_recorder.h"

namespace zuved::testing {
namespace {

using maker::DatabaseBuilder;

// Ties VwFreeProc to the smart pointer, so a context is released even when a failed ASSERT leaves
// the test body early.
struct ContextDeleter {
  void operator()(DocumentContext* ctx) const { VwFreeProc(ctx); }
};
using ContextPtr = std::unique_ptr<DocumentContext, ContextDeleter>;

// ADD_FAILURE is used because the ASSERT macros return void and can't stand in a function with a
// result. The caller still gets the null pointer back, so a test that can't go on without a
// context has to assert on it.
ContextPtr newContext() {
  ContextPtr ctx(VwAllocProc());
  if (!ctx) ADD_FAILURE() << "VwAllocProc gave null";
  return ctx;
}

// Put into the slots only to give them an address other than SODummy; a slot that was not emptied
// then shows in the comparison.
int32_t hostRoutine(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
const ZuvedRoutine kHostRoutine = reinterpret_cast<ZuvedRoutine>(&hostRoutine);

// A copy of the context's own bytes, padding included, to compare the same object before and after
// a call. What its pointers lead to is not covered: a change inside a CharFile needs a check of
// its own.
std::vector<uint8_t> bytesOf(const DocumentContext* ctx) {
  const auto* p = reinterpret_cast<const uint8_t*>(ctx);
  return {p, p + sizeof *ctx};
}

TEST(DocumentContext, AllocProcGivesAClearedContextAndFreeProcTakesNull) {
  ContextPtr ctx = newContext();
  ASSERT_TRUE(ctx);
  // An empty slot holds the address of SODummy, not null, so null would fail here as well.
  for (int slot = 0; slot < kRoutineSlots; ++slot) EXPECT_EQ(ctx->routines[slot], &SODummy) << slot;
  EXPECT_EQ(ctx->userWord1, 0u);
  EXPECT_EQ(ctx->userWord2, 0u);
  EXPECT_EQ(ctx->state.recordPos, 0u);
  EXPECT_EQ(ctx->state.defFile, nullptr);
  // Two contexts are two blocks.
  ContextPtr other = newContext();
  EXPECT_NE(ctx.get(), other.get());
  VwFreeProc(nullptr);  // a host may free what it never got
}

TEST(DocumentContext, LocalUpWrapsWithoutCallingTheFileAndEmptiesEverySlot) {
  FakeFileSet files;
  files.add("DEF", Bytes(300, 7));
  HostFile* host = files.openForHost("DEF");
  // The host's file stands somewhere else than at its start.
  ASSERT_EQ(host->seek(host, ZUVED_SEEK_SET, 100), 0);
  // Drops the seek just made from the log, so that what follows shows the calls of the wrapping
  // alone.
  files.clearLog();

  ContextPtr ctx = newContext();
  // Ids start at 1 while slots are counted from 0. Filling by id and checking by slot leaves out
  // neither end.
  for (uint32_t id = 1; id <= ZUVED_ROUTINE_ID_MAX; ++id) VwSetSoRtn(id, kHostRoutine, ctx.get());
  VwSetUser(0x11111111u, 0x22222222u, ctx.get());
  ctx->state.recordPos = 1234;
  ctx->state.recordCount = 56;

  CharFile* wrapped = nullptr;
  VwLocalUp(host, &wrapped, ctx.get());
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(files.summary(), "") << "wrapping calls no routine of the file";
  EXPECT_EQ(VwCharTell(wrapped), 0u);
  for (int slot = 0; slot < kRoutineSlots; ++slot) EXPECT_EQ(ctx->routines[slot], &SODummy) << slot;
  // The state and the user words are not the wrapping's business.
  EXPECT_EQ(ctx->state.recordPos, 1234u);
  EXPECT_EQ(ctx->state.recordCount, 56u);
  EXPECT_EQ(ctx->userWord1, 0x11111111u);
  EXPECT_EQ(ctx->userWord2, 0x22222222u);

  // The first byte read is the file's first, not the one at 100.
  EXPECT_EQ(VwCharGet(wrapped), 7);
  // The host stands at 100 and the reader at 0, so the tell shows a difference and a seek comes
  // before the read. The reader asks for a full buffer of 2048 and gets the 300 bytes there are.
  EXPECT_EQ(files.summary(), "tell, seek(0,0), read(2048)=300");

  // Taken after the read, just before VwLocalDown, so the comparison below covers that one call.
  const std::vector<uint8_t> before = bytesOf(ctx.get());
  HostFile* back = nullptr;
  VwLocalDown(wrapped, &back, ctx.get());
  EXPECT_EQ(back, host);
  EXPECT_EQ(files.filesOpen(), 1u) << "the host's file is given back open";
  EXPECT_EQ(files.count(HostOp::Close), 0u);
  EXPECT_EQ(bytesOf(ctx.get()), before);
  files.closeForHost(host);
}

TEST(DocumentContext, RoutinesInstalledBeforeASecondLocalUpAreNeverCalled) {
  DatabaseBuilder db;
  db.text("NAME", 6);
  db.row({"Ann"});
  db.endRecord();
  FakeFileSet files;
  serveDatabase(files, db.build(), "X.DBA");
  OutputRecorder out;
  DocumentSession doc(files, out, "X.DBA");  // installs the recorder

  // A second wrapper over the session's own host file, given back before the document is opened.
  // Its only lasting effect is that the recorder's routines are gone from the slots.
  CharFile* second = nullptr;
  doc.entries().localUp(doc.hostFile(), &second, doc.context());
  ASSERT_NE(second, nullptr);
  HostFile* back = nullptr;
  doc.entries().localDown(second, &back, doc.context());
  EXPECT_EQ(back, doc.hostFile());

  // Opening and reading still succeed with SODummy in the slots; the recorder merely hears
  // nothing.
  ASSERT_EQ(doc.open(), ZUVED_OPEN_OK);
  EXPECT_EQ(doc.section(), 0);
  EXPECT_EQ(doc.read(), 0);
  EXPECT_EQ(out.summary(), "");
  // With the empty boundary slot the answer is the kind, 5: one record.
  EXPECT_EQ(doc.getData().recordCount, 1u);
}

TEST(DocumentContext, SetUserStoresBothWords) {
  ContextPtr ctx = newContext();
  VwSetUser(0xDEADBEEFu, 7u, ctx.get());
  EXPECT_EQ(ctx->userWord1, 0xDEADBEEFu);
  EXPECT_EQ(ctx->userWord2, 7u);
}

TEST(DocumentContext, PositionWordsRoundTripAndTouchNothingElse) {
  ContextPtr ctx = newContext();
  ctx->state.recordPos = 0x01020304u;
  ctx->state.recordCount = 0x0A0B0C0Du;

  // Four bytes more than the two words need, so a write past the eighth byte changes the 0xCC
  // filling.
  uint8_t block[12];
  std::memset(block, 0xCC, sizeof block);
  VwGetData(block, ctx.get());
  const uint32_t expected[2] = {0x01020304u, 0x0A0B0C0Du};
  EXPECT_EQ(std::memcmp(block, expected, 8), 0) << "recordPos then recordCount, machine order";
  for (size_t i = 8; i < sizeof block; ++i) EXPECT_EQ(block[i], 0xCC) << "byte " << i;

  // The position lies 16 below the top of the 32-bit range, which shows that it is stored as
  // given, without a range check or a sign change.
  const uint32_t set[2] = {0xFFFFFFF0u, 3u};
  std::vector<uint8_t> before = bytesOf(ctx.get());
  VwSetData(set, ctx.get());
  EXPECT_EQ(ctx->state.recordPos, 0xFFFFFFF0u);
  EXPECT_EQ(ctx->state.recordCount, 3u);
  // Only those two words changed.
  std::vector<uint8_t> after = bytesOf(ctx.get());
  // The first byte after recordCount. The offset is taken within FilterState but applied to the
  // bytes of the whole context, so this relies on state being the first member of DocumentContext.
  const size_t skip = offsetof(FilterState, recordCount) + sizeof(uint32_t);
  static_assert(offsetof(FilterState, recordPos) == 0);
  EXPECT_TRUE(std::equal(after.begin() + skip, after.end(), before.begin() + skip));
}

TEST(DocumentContext, PositionWordsAfterOpenAndAfterThreeRecords) {
  DatabaseBuilder db;
  db.text("NAME", 6);
  db.row({"Ann"});
  db.row({"Bob"});
  db.row({"Cy"});
  db.row({"Dee"});
  db.endRecord();
  FakeFileSet files;
  serveDatabase(files, db.build(), "X.DBA");
  OutputRecorder out;
  out.setBoundaryAnswers({0, 0, 1}, 1);  // stop after the third record
  DocumentSession doc(files, out, "X.DBA");
  // Values that are not zero, so that the zeros found after the open must come from the open
  // itself.
  doc.setData({999, 999});
  ASSERT_EQ(doc.open(), ZUVED_OPEN_OK);
  ZuvedPosition p = doc.getData();
  EXPECT_EQ(p.recordPos, 0u);
  EXPECT_EQ(p.recordCount, 0u);

  doc.section();
  doc.read();
  p = doc.getData();
  // The position moves on by one record length for each record read. It stands behind the third
  // record, with the fourth still unread.
  EXPECT_EQ(p.recordPos, 3 * db.recordLength());
  EXPECT_EQ(p.recordCount, 3u);
}

TEST(DocumentContext, EntriesThatDoNothingChangeNothing) {
  FakeFileSet files;
  files.add("DEF", Bytes(10, 1));
  ContextPtr ctx = newContext();
  CharFile* cf = nullptr;
  VwLocalUp(files.openForHost("DEF"), &cf, ctx.get());
  ASSERT_NE(cf, nullptr);
  // Loads the whole ten-byte file into the buffer and leaves the reader at offset 1, so a reset or
  // a move by one of the entries would show in the tell.
  EXPECT_EQ(VwCharGet(cf), 1);
  ctx->state.recordPos = 40;
  ctx->state.recordCount = 2;
  // Gives VwStreamClose a definition file it could close, both as its argument and in the state.
  ctx->state.defFile = cf;
  files.clearLog();
  const std::vector<uint8_t> ctxBefore = bytesOf(ctx.get());
  const uint32_t tellBefore = VwCharTell(cf);

  EXPECT_EQ(VwStreamTell(cf, ctx.get()), 0);
  EXPECT_EQ(VwStreamSeek(cf, ctx.get()), 0);
  EXPECT_EQ(VwStreamTell(nullptr, nullptr), 0);
  EXPECT_EQ(VwStreamSeek(nullptr, nullptr), 0);
  VwStreamClose(cf, ctx.get());
  VwDoSpecial(1, 2, 3, 4, 5, 6);
  VwGetSectionData(1, 2);
  VwSetSectionData(3, 4);

  EXPECT_EQ(bytesOf(ctx.get()), ctxBefore);
  EXPECT_EQ(VwCharTell(cf), tellBefore);
  EXPECT_EQ(files.summary(), "") << "no file routine was called, nothing closed";
  // Served from the buffer filled earlier, at offset 1, so it needs no host call.
  EXPECT_EQ(VwCharGet(cf), 1) << "the reader still works: it was not freed";
  HostFile* back = nullptr;
  VwLocalDown(cf, &back, ctx.get());
  files.closeForHost(back);
}

TEST(DocumentContext, SUAllocGivesZeroedBytes) {
  // Leave a dirty block of the same size behind, which the heap is likely
  // to hand out again.
  void* dirty = std::malloc(16);
  ASSERT_NE(dirty, nullptr);
  std::memset(dirty, 0xAB, 16);
  std::free(dirty);

  // Size 16 comes first, while the block just freed is the likeliest to be reused; 1 and 4096
  // cover a tiny and a larger request.
  for (uint32_t size : {16u, 1u, 4096u}) {
    auto* p = static_cast<uint8_t*>(SUAlloc(size, 0xFFFFFFFFu));
    ASSERT_NE(p, nullptr) << size;
    for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << "byte " << i << " of " << size;
    std::memset(p, 0xAB, size);  // the whole block is ours to write
    // The block is released with plain free, so SUAlloc has to take its memory from the same C
    // heap.
    std::free(p);
  }
}

}  // namespace
}  // namespace zuved::testing
