// The entry-point table that VwGetRtns writes into the host's table: which
// routine stands at which entry, and when entry 18 is written at all.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "definition/columns.h"
#include "definition/stream_open.h"
#include "interface/entry_points.h"
#include "interface/identity.h"
#include "interface/output_routines.h"
#include "records/record_loop.h"

namespace {

template <typename F>
ZuvedRoutine as(F* f) {
  return reinterpret_cast<ZuvedRoutine>(f);
}

// What the host had in its table before the call: anything the library
// does not write keeps it.
void hostsOwn() {}
const ZuvedRoutine kUntouched = as(&hostsOwn);

using Table = std::array<ZuvedRoutine, 24>;

Table hostTable() {
  Table t;
  t.fill(kUntouched);
  return t;
}

const std::array<ZuvedRoutine, 18> kFirst18 = {
    as(&VwStreamOpen), as(&VwStreamSection),    as(&VwStreamRead),  as(&VwStreamTell),
    as(&VwStreamSeek), as(&VwGetInfo),          as(&VwGetData),     as(&VwSetData),
    as(&VwLocalUp),    as(&VwLocalDown),        as(&VwAllocProc),   as(&VwFreeProc),
    as(&VwSetUser),    as(&VwSetSoRtn),         as(&VwStreamClose), nullptr,
    nullptr,           as(&VwStreamReadRecord),
};

struct CountCase {
  uint32_t countWord;
  bool writesDoSpecial;
};

// Only the low 16 bits of the count are looked at.
const CountCase kCountCases[] = {
    {18, false},         {19, true},          {20, true},          {0, false},
    {1, false},          {0xFFFF, true},      {0x00010012, false}, {0xABCD0013, true},
    {0x00130000, false}, {0xFFFF0012, false}, {0x80000013, true},
};

TEST(EntryTable, FirstEighteenEntriesAreTheTableWhateverTheCount) {
  for (const auto& c : kCountCases) {
    SCOPED_TRACE(testing::Message() << "count word 0x" << std::hex << c.countWord);
    Table t = hostTable();
    VwGetRtns(t.data(), c.countWord);
    for (size_t i = 0; i < kFirst18.size(); ++i) {
      EXPECT_EQ(t[i], kFirst18[i]) << "entry " << i;
    }
  }
}

TEST(EntryTable, EntryEighteenOnlyForNineteenEntriesOrMore) {
  for (const auto& c : kCountCases) {
    SCOPED_TRACE(testing::Message() << "count word 0x" << std::hex << c.countWord);
    Table t = hostTable();
    VwGetRtns(t.data(), c.countWord);
    EXPECT_EQ(t[ZUVED_ENTRY_DO_SPECIAL], c.writesDoSpecial ? as(&VwDoSpecial) : kUntouched);
    // Nothing past entry 18 is ever written, however large the count.
    for (size_t i = ZUVED_ENTRY_COUNT; i < t.size(); ++i)
      EXPECT_EQ(t[i], kUntouched) << "entry " << i;
  }
}

TEST(EntryTable, ReservedEntriesAreNulledEvenOverAHostValue) {
  Table t = hostTable();
  VwGetRtns(t.data(), 19);
  EXPECT_EQ(t[ZUVED_ENTRY_RESERVED15], nullptr);
  EXPECT_EQ(t[ZUVED_ENTRY_RESERVED16], nullptr);
  // Every other entry up to 18 holds a routine.
  for (int i = 0; i < ZUVED_ENTRY_COUNT; ++i) {
    if (i == ZUVED_ENTRY_RESERVED15 || i == ZUVED_ENTRY_RESERVED16) continue;
    EXPECT_NE(t[i], nullptr) << "entry " << i;
  }
}

}  // namespace
