// What the filter says about itself: the exported identity table, the
// twelve information items, and the FilterInfo record of every open.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "definition/stream_open.h"
#include "document_session.h"
#include "interface/entry_points.h"
#include "interface/identity.h"
#include "io/char_file.h"

namespace zuved::testing {
namespace {

using maker::DatabaseBuilder;

// The value is copied byte by byte rather than shifted out, so the expected bytes follow the same
// order as an integer the library stores on this machine.
Bytes u16(uint16_t v) {
  Bytes b(2);
  std::memcpy(b.data(), &v, 2);
  return b;
}

Bytes u32(uint32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

// The + 1 takes in the closing NUL, so a text answer is checked with its terminator: "DataEase
// 4.x" is 12 characters and gives 13 bytes.
Bytes text(const char* s) { return Bytes(s, s + std::strlen(s) + 1); }

struct InfoCase {
  uint32_t item;
  Bytes answer;  // exactly what is written, in the machine's order
};

// Built on the first call and then shared by the tests that loop over it, so a case added here is
// also tried with a non-zero high half.
const std::vector<InfoCase>& infoCases() {
  static const std::vector<InfoCase> cases = {
      {1, u16(8)},           {2, u16(3188)}, {3, u16(0)},    {4, u16(400)},
      {5, u16(440)},         {6, u16(1)},    {7, u16(1205)}, {8, text("Oct 12 1995")},
      {9, text("16:50:32")}, {10, u16(0)},   {11, u16(0)},   {12, u32(0x12345678u)},
  };
  return cases;
}

// Non-zero on purpose: after a buffer is filled with it, a zero the library wrote can be told from
// a byte it left alone.
constexpr uint8_t kFill = 0xCC;

TEST(GetInfo, EachItemWritesExactlyItsAnswer) {
  for (const auto& c : infoCases()) {
    SCOPED_TRACE(::testing::Message() << "item " << c.item);
    // The longest answer is "Oct 12 1995" with its NUL, 12 bytes, so at least 20 filled bytes stay
    // behind every answer to show a write that runs on.
    uint8_t buf[32];
    std::memset(buf, kFill, sizeof buf);
    ASSERT_EQ(VwGetInfo(buf, c.item, nullptr), 1);
    EXPECT_EQ(Bytes(buf, buf + c.answer.size()), c.answer);
    for (size_t i = c.answer.size(); i < sizeof buf; ++i) ASSERT_EQ(buf[i], kFill) << "byte " << i;
  }
}

TEST(GetInfo, ItemsOutsideOneToTwelveWriteNothing) {
  // The larger words are out of range through their low half: 0x00010000 and 0xFFFF0000 reduce to
  // item 0, 0x0001000D to item 13. The return of 0 and the unchanged buffer are checked together.
  for (uint32_t item : {0u, 13u, 14u, 0xFFFFu, 0x00010000u, 0xFFFF0000u, 0x0001000Du}) {
    uint8_t buf[16];
    std::memset(buf, kFill, sizeof buf);
    EXPECT_EQ(VwGetInfo(buf, item, nullptr), 0) << std::hex << item;
    for (uint8_t b : buf) ASSERT_EQ(b, kFill) << std::hex << item;
  }
}

TEST(GetInfo, OnlyTheLowHalfOfTheItemWordCounts) {
  for (const auto& c : infoCases()) {
    // The high half is merged into a valid item, so 0xABCD0000 with item 8 becomes 0xABCD0008 and
    // must still answer with the date text.
    for (uint32_t high : {0x00010000u, 0xABCD0000u, 0xFFFF0000u}) {
      uint8_t buf[32];
      std::memset(buf, kFill, sizeof buf);
      ASSERT_EQ(VwGetInfo(buf, high | c.item, nullptr), 1) << std::hex << (high | c.item);
      EXPECT_EQ(Bytes(buf, buf + c.answer.size()), c.answer) << std::hex << (high | c.item);
    }
  }
}

// Item 2 is asked once with a live context and once with null. Only equality is checked here; that
// the value is 3188 is pinned by the item table above.
TEST(GetInfo, TheContextIsNotRead) {
  DocumentContext* ctx = VwAllocProc();
  uint16_t withContext = 0, without = 0;
  EXPECT_EQ(VwGetInfo(&withContext, 2, ctx), 1);
  EXPECT_EQ(VwGetInfo(&without, 2, nullptr), 1);
  EXPECT_EQ(withContext, without);
  VwFreeProc(ctx);
}

// Reads the table as raw bytes, so a change in member order or padding fails even if the named
// members still compile. The first entry takes bytes 0 to 43: the id in two bytes, the type in
// one, then the name. Everything from 44 to 439 must be zero.
TEST(Identity, TheExportedTableByItsLayout) {
  static_assert(sizeof VwDezId == 440);
  const auto* raw = reinterpret_cast<const uint8_t*>(VwDezId);
  EXPECT_EQ(Bytes(raw, raw + 2), u16(1205));
  EXPECT_EQ(raw[2], 122);
  const char name[] = "DataEase 4.x";
  // sizeof name counts the NUL, so 13 bytes are compared, 3 to 15, and the zero check goes on from
  // 16.
  EXPECT_EQ(std::memcmp(raw + 3, name, sizeof name), 0);
  for (size_t i = 3 + sizeof name; i < 44; ++i) EXPECT_EQ(raw[i], 0) << "entry 0 byte " << i;
  for (size_t i = 44; i < 440; ++i) ASSERT_EQ(raw[i], 0) << "byte " << i;
  EXPECT_EQ(NTypesPerFilter, 1);

  // Items 6 and 7 agree with the table.
  uint16_t types = 0, id = 0;
  VwGetInfo(&types, ZUVED_INFO_TYPE_COUNT, nullptr);
  VwGetInfo(&id, ZUVED_INFO_FILE_IDS, nullptr);
  EXPECT_EQ(types, NTypesPerFilter);
  EXPECT_EQ(id, VwDezId[0].fileId);
}

// The record as the host's bytes: type, word 1, the name with its NUL, and
// nothing written behind it.
void expectFilterInfo(const uint8_t* bytes, size_t size) {
  EXPECT_EQ(Bytes(bytes, bytes + 2), u16(122));
  EXPECT_EQ(Bytes(bytes + 2, bytes + 4), u16(1));
  EXPECT_EQ(Bytes(bytes + 4, bytes + 17), text("DataEase 4.x"));
  for (size_t i = 17; i < size; ++i) EXPECT_EQ(bytes[i], kFill) << "byte " << i;
}

// Calls the fill routine directly, with no file or context involved. The 64 bytes leave 47 behind
// the record's 17 written ones to catch an overrun.
TEST(FilterInfoRecord, FilledWithTypeWordAndName) {
  uint8_t buf[64];
  std::memset(buf, kFill, sizeof buf);
  fillFilterInfo(reinterpret_cast<FilterInfo*>(buf));
  expectFilterInfo(buf, sizeof buf);
}

TEST(FilterInfoRecord, TheSameAfterAFailedOpenAsAfterASoundOne) {
  // Declared outside the inner block because the bytes from the failed open are compared again
  // with those of the sound open at the end.
  alignas(FilterInfo) uint8_t failed[sizeof(FilterInfo)];
  std::memset(failed, kFill, sizeof failed);
  {
    FakeFileSet files;
    // A definition file of no bytes makes the open fail, yet the record must already be filled
    // when the error comes back.
    files.add("EMPTY.DBA", {});
    DocumentContext* ctx = VwAllocProc();
    CharFile* cf = VwBlockToChar(files.openForHost("EMPTY.DBA"));
    EXPECT_NE(VwStreamOpen(cf, 0, "EMPTY.DBA", reinterpret_cast<FilterInfo*>(failed), ctx),
              ZUVED_OPEN_OK);
    VwCharToBlock(cf);
    VwFreeProc(ctx);
  }
  expectFilterInfo(failed, sizeof failed);

  DatabaseBuilder db;
  db.text("NAME", 4);
  db.endRecord();
  FakeFileSet files;
  serveDatabase(files, db.build(), "X.DBA");
  OutputRecorder out;
  DocumentSession doc(files, out, "X.DBA");
  ASSERT_EQ(doc.open(), ZUVED_OPEN_OK);
  // Only the 17 written bytes are compared. What lies behind them is whatever each buffer held
  // before the open, and only one of the two is known to hold the fill byte.
  EXPECT_EQ(std::memcmp(&doc.info(), failed, 17), 0);
}

}  // namespace
}  // namespace zuved::testing
