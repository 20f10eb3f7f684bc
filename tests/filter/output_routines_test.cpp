// VwSetSoRtn: which slot an id fills, which ids are ignored, and what an
// empty routine becomes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>

#include "interface/entry_points.h"
#include "interface/output_routines.h"

namespace {

// Never called in these tests: only its address matters, as a value that differs from SODummy and
// can be looked for in the slots.
int32_t hostRoutine(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
const ZuvedRoutine kHostRoutine = reinterpret_cast<ZuvedRoutine>(&hostRoutine);

using Slots = std::array<ZuvedRoutine, zuved::kRoutineSlots>;

// Owns one context for the length of a scope and starts it with every slot at SODummy, so a slot
// that holds anything else was written by the test itself.
struct Context {
  Context() : ctx(VwAllocProc()) { reset(); }
  ~Context() { VwFreeProc(ctx); }
  void reset() { zuved::resetRoutines(ctx); }
  // Returns a copy, so a snapshot taken before a call stays as it was and can be compared with the
  // slots afterwards.
  Slots slots() const {
    Slots s;
    std::copy(std::begin(ctx->routines), std::end(ctx->routines), s.begin());
    return s;
  }
  DocumentContext* ctx;
};

// Which id the last call of a recording routine came through: every
// routine is installed with its id as the second user word.
uint32_t g_calledWithUser2 = 0;
void record(uint32_t user2) { g_calledWithUser2 = user2; }
// Answers 7 while the test passes kind 5. An empty boundary slot would hand the 5 back, so a 7
// shows that the installed routine's own answer is returned.
int32_t boundary(uint32_t, uint32_t, uint32_t, uint32_t u2) { return record(u2), 7; }
int32_t value(const void*, uint32_t, uint32_t u2) { return record(u2), 0; }
int32_t noArguments(uint32_t, uint32_t u2) { return record(u2), 0; }
int32_t column(const ColumnInfo*, uint32_t, uint32_t u2) { return record(u2), 0; }
int32_t oneArgument(uint32_t, uint32_t, uint32_t u2) { return record(u2), 0; }
int32_t twoArguments(uint32_t, uint32_t, uint32_t, uint32_t u2) { return record(u2), 0; }

TEST(OutputRoutineSlots, TheRoutineInstalledUnderAnIdIsCalledForItsEvent) {
  // Each recorder is stored under the common pointer type but must have the very signature its
  // event calls it with, the two user words last. A new row needs a recorder whose parameters
  // match its event.
  const struct {
    uint32_t id;
    ZuvedRoutine routine;
    void (*event)(DocumentContext*);
  } events[] = {
      {SOBoundaryId, reinterpret_cast<ZuvedRoutine>(&boundary),
       [](DocumentContext* ctx) { EXPECT_EQ(zuved::callBoundary(5, 0, ctx), 7); }},
      {SOFieldValueId, reinterpret_cast<ZuvedRoutine>(&value),
       [](DocumentContext* ctx) { zuved::callFieldValue(nullptr, ctx); }},
      {SOColumnsBeginId, reinterpret_cast<ZuvedRoutine>(&noArguments),
       [](DocumentContext* ctx) { zuved::callColumnsBegin(ctx); }},
      {SOColumnId, reinterpret_cast<ZuvedRoutine>(&column),
       [](DocumentContext* ctx) { zuved::callColumn(nullptr, ctx); }},
      {SOColumnsEndId, reinterpret_cast<ZuvedRoutine>(&noArguments),
       [](DocumentContext* ctx) { zuved::callColumnsEnd(ctx); }},
      {SOSectionKindId, reinterpret_cast<ZuvedRoutine>(&oneArgument),
       [](DocumentContext* ctx) { zuved::callSectionKind(2, ctx); }},
      {SOSectionParameterId, reinterpret_cast<ZuvedRoutine>(&twoArguments),
       [](DocumentContext* ctx) { zuved::callSectionParameter(2154340, 0, ctx); }},
  };
  // Every routine installed at once, each under its own id: each event
  // reaches the one installed for it and no other.
  Context c;
  for (const auto& e : events) VwSetSoRtn(e.id, e.routine, c.ctx);
  for (const auto& e : events) {
    SCOPED_TRACE(testing::Message() << "id " << e.id);
    // The user words are set after all routines are installed, so the event must pass the words as
    // they stand at the time of the call.
    VwSetUser(0, e.id, c.ctx);
    // Cleared before each event: if no routine is called, the 0 stays and the comparison fails,
    // since no id in use is 0.
    g_calledWithUser2 = 0;
    e.event(c.ctx);
    EXPECT_EQ(g_calledWithUser2, e.id);
  }
}

// Two checks together show that no ids share a slot: each id changes exactly one slot, and the
// slots collected over all 65 ids are 65 different ones.
TEST(OutputRoutineSlots, EachIdFillsOneSlotOfItsOwn) {
  Context c;
  std::set<int> filled;
  for (int id = 1; id <= ZUVED_ROUTINE_ID_MAX; ++id) {
    SCOPED_TRACE(testing::Message() << "id " << id);
    // Without the reset, the slots filled by earlier ids would be counted again and changed would
    // grow with each round.
    c.reset();
    VwSetSoRtn(static_cast<uint32_t>(id), kHostRoutine, c.ctx);
    const Slots s = c.slots();
    int changed = 0;
    for (int slot = 0; slot < zuved::kRoutineSlots; ++slot) {
      if (s[slot] == &SODummy) continue;
      EXPECT_EQ(s[slot], kHostRoutine) << "slot " << slot;
      filled.insert(slot);
      ++changed;
    }
    EXPECT_EQ(changed, 1);
  }
  // The set drops duplicates, so two ids landing in one slot would leave it with fewer than 65
  // members.
  EXPECT_EQ(filled.size(), 65u) << "65 ids fill 65 different slots";
}

// Ids such as 1, 13, 17 and 65 go to the slot one below them: 0, 12, 16 and 64. By that rule 14,
// 15 and 16 would fill 13, 14 and 15, but they fill 15, 13 and 14.
TEST(OutputRoutineSlots, TheThreeIdsOutOfOrder) {
  const struct {
    uint32_t id;
    int slot;
  } cases[] = {{14, 15}, {15, 13}, {16, 14}};
  for (const auto& k : cases) {
    Context c;
    VwSetSoRtn(k.id, kHostRoutine, c.ctx);
    EXPECT_EQ(c.ctx->routines[k.slot], kHostRoutine) << "id " << k.id;
    // The mapping function is asked directly as well, so it and the slot VwSetSoRtn really fills
    // cannot drift apart.
    EXPECT_EQ(zuved::routineSlot(static_cast<int16_t>(k.id)), k.slot);
  }
}

// 0x8000 reads as -32768 and 0xFFFF as -1, both below 1; 0xFFFF0042 has the low half 66, one too
// many. 0x000D0000 carries a valid 13 in its high half only and counts as id 0.
TEST(OutputRoutineSlots, IdsOutsideTheRangeChangeNothing) {
  // Id words whose low half, taken as signed 16-bit, is below 1 or above 65.
  const uint32_t ids[] = {0,      0xFFFFFFFFu, 66,          100,         0xFFFF,
                          0x8000, 0x7FFF,      0x00010000u, 0x000D0000u, 0xFFFF0042u};
  for (uint32_t id : ids) {
    Context c;
    VwSetSoRtn(13, kHostRoutine, c.ctx);  // something that could be hit
    const Slots before = c.slots();
    VwSetSoRtn(id, nullptr, c.ctx);
    VwSetSoRtn(id, kHostRoutine, c.ctx);
    EXPECT_EQ(c.slots(), before) << "id word 0x" << std::hex << id;
  }
}

TEST(OutputRoutineSlots, OnlyTheLowHalfOfTheIdWordCounts) {
  // 0x8000000E is id 14 and so goes to slot 15, not 13. 0x00420001 has 66 in its high half, which
  // would be refused if it were looked at; the low half 1 fills slot 0.
  const struct {
    uint32_t word;
    int slot;
  } cases[] = {
      {0x0001000Du, 12}, {0xFFFF000Du, 12}, {0x12340011u, 16},
      {0x8000000Eu, 15}, {0xFFFF0041u, 64}, {0x00420001u, 0},
  };
  for (const auto& k : cases) {
    Context c;
    VwSetSoRtn(k.word, kHostRoutine, c.ctx);
    // The whole array is compared, so a second slot written by mistake fails as surely as a wrong
    // one.
    Slots expected;
    expected.fill(&SODummy);
    expected[k.slot] = kHostRoutine;
    EXPECT_EQ(c.slots(), expected) << "id word 0x" << std::hex << k.word;
  }
}

TEST(OutputRoutineSlots, ANullRoutineEmptiesTheSlot) {
  Context c;
  VwSetSoRtn(SOBoundaryId, kHostRoutine, c.ctx);
  // Checked first because a new context already has SODummy here: without a filled slot, the last
  // check would pass even if null did nothing.
  ASSERT_EQ(c.ctx->routines[12], kHostRoutine);
  VwSetSoRtn(SOBoundaryId, nullptr, c.ctx);
  EXPECT_EQ(c.ctx->routines[12], &SODummy);
}

// With no routine installed, the kind passed in comes back as the answer. Two kinds are tried so
// that a fixed return value could not pass.
TEST(OutputRoutineSlots, AnEmptyBoundarySlotAnswersWithTheKind) {
  Context c;
  EXPECT_EQ(zuved::callBoundary(5, 0, c.ctx), 5);
  EXPECT_EQ(zuved::callBoundary(2, 0, c.ctx), 2);
}

}  // namespace
