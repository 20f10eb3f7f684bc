// The output recorder: every routine recorded with its arguments, values copied, user words mapped.
//
// It is installed through the entry table, copies values while they are
// valid, and maps user words back to itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fake_file_set.h"
#include "filter_types.h"
#include "library_entries.h"
#include "output_recorder.h"

namespace zuved::testing {
namespace {

// A context with the recorder installed, its routines reached through the
// context's slots as the library reaches them.
class RecorderFixture : public ::testing::Test {
 protected:
  // The order matters. The context must exist before localUp can take it, and install comes last
  // because it writes into slots that localUp resets. Installed earlier, the recorder would see
  // none of the calls the tests make.
  void SetUp() override {
    files.add("D", Bytes(10, 0));
    host = files.openForHost("D");
    ctx = entries.allocProc();
    ASSERT_NE(ctx, nullptr);
    entries.localUp(host, &charFile, ctx);
    recorder.install(ctx, entries);
  }
  void TearDown() override {
    HostFile* back = nullptr;
    // charFile stays null if SetUp stopped at its assertion, since gtest runs TearDown even then.
    // localDown still needs the context, so freeProc follows it.
    if (charFile) entries.localDown(charFile, &back, ctx);
    entries.freeProc(ctx);
  }

  // Fn has to be the type of the routine kept at that index, as the cast checks nothing. The pairs
  // used here are 12 boundary, 16 value, 20 columns begin, 22 column, 24 columns end, 25 section
  // kind and 27 section parameter.
  template <typename Fn>
  Fn slot(int index) {
    return reinterpret_cast<Fn>(ctx->routines[index]);
  }
  int32_t boundary(uint32_t kind, uint32_t pos) {
    return slot<SOBoundaryFn>(12)(kind, pos, ctx->userWord1, ctx->userWord2);
  }
  void value(const void* v) { slot<SOFieldValueFn>(16)(v, ctx->userWord1, ctx->userWord2); }
  void column(const char* name, uint16_t kind) {
    ColumnInfo info{};
    info.size = 60;
    // At most sizeof info.name bytes are copied. The record was zeroed, so a shorter name is
    // followed by NULs, while one that fills the field has none.
    std::memcpy(info.name, name, std::min(std::strlen(name), sizeof info.name));
    info.valueKind = kind;
    slot<SOColumnFn>(22)(&info, ctx->userWord1, ctx->userWord2);
  }
  // Plays the calls of one section in a fixed order and names the columns C0, C1 and so on. The
  // kinds given here decide how many bytes later value() calls copy, so a test calls this before
  // it hands over values.
  void section(std::initializer_list<uint16_t> kinds) {
    slot<SOSectionKindFn>(25)(2, ctx->userWord1, ctx->userWord2);
    slot<SOColumnsBeginFn>(20)(ctx->userWord1, ctx->userWord2);
    int i = 0;
    for (uint16_t k : kinds) column(("C" + std::to_string(i++)).c_str(), k);
    slot<SOColumnsEndFn>(24)(ctx->userWord1, ctx->userWord2);
    slot<SOSectionParameterFn>(27)(2154340, 0, ctx->userWord1, ctx->userWord2);
  }

  FakeFileSet files;
  HostFile* host = nullptr;
  LibraryEntries entries = LibraryEntries::load();
  DocumentContext* ctx = nullptr;
  CharFile* charFile = nullptr;
  OutputRecorder recorder;
};

TEST_F(RecorderFixture, UserWordsNameTheRecorderNotAnAddress) {
  EXPECT_EQ(ctx->userWord1, recorder.id());
  EXPECT_EQ(ctx->userWord2, recorder.id() ^ OutputRecorder::kUserCheck);
  OutputRecorder other;
  EXPECT_NE(other.id(), recorder.id());
}

TEST_F(RecorderFixture, RecordsEveryRoutineAndCopiesValuesByColumnKind) {
  section({ZUVED_VALUE_INT32, ZUVED_VALUE_STRING, ZUVED_VALUE_FLOAT8, ZUVED_VALUE_FLOAT4});
  int32_t number = -7;
  char text[8] = "abc";
  // Little-endian, so the sign and exponent come last: 0xC004000000000000 is -1.25 * 2.
  const uint8_t dbl[8] = {0, 0, 0, 0, 0, 0, 0x04, 0xC0};  // -2.5, as stored
  const uint8_t flt[4] = {0, 0, 0xC0, 0x3F};              // 1.5
  value(&number);
  value(text);
  value(dbl);
  value(flt);
  // The library reuses its buffers: what was recorded must not change.
  number = 1;
  std::strcpy(text, "zz");
  EXPECT_EQ(boundary(5, 0), 0);
  // The boundary before this ended the record, so the place starts again at 0 and this null
  // belongs to C0, not to a fifth column.
  value(nullptr);
  // With no answer set, kind 5 gets 0 and the read goes on, while kind 2 gets 1 and it stops.
  EXPECT_EQ(boundary(2, 0), 1);

  EXPECT_EQ(recorder.summary(),
            "section(2), begin, column('C0',0), column('C1',11), "
            "column('C2',4), column('C3',2), end, parameter(2154340,0), "
            "value(-7), value('abc'), value(f8:-2.5), value(f4:1.5), "
            "boundary(5,0), value(null), boundary(2,0)");
  const auto records = recorder.records();
  ASSERT_EQ(records.size(), 2u);
  // The copy keeps the bytes in the order they were handed over. Only asDouble() and its siblings
  // interpret them.
  EXPECT_EQ(records[0][2].value, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x04, 0xC0}));
  EXPECT_EQ(records[1][0].columnIndex, 0u);
  EXPECT_TRUE(records[1][0].isNull);
  for (const auto& c : recorder.calls()) {
    EXPECT_EQ(c.user1, recorder.id());
  }
  EXPECT_EQ(recorder.columns().size(), 4u);
}

TEST_F(RecorderFixture, BoundaryAnswers) {
  // The first two boundaries use up the list, and every later one gets 3, whatever its kind.
  recorder.setBoundaryAnswers({0, 7}, 3);
  EXPECT_EQ(boundary(5, 0), 0);
  EXPECT_EQ(boundary(5, 10), 7);
  EXPECT_EQ(boundary(2, 0), 3);
  EXPECT_EQ(boundary(2, 0), 3);
  recorder.setBoundaryAnswer(
      [](uint32_t kind, uint32_t pos) { return static_cast<int32_t>(kind * 100 + pos); });
  EXPECT_EQ(boundary(5, 20), 520);
  // The limit counts all boundaries since the recorder was made, not since this call. Five have
  // been answered, so the sixth still gets 5 * 100 + 0 = 500 and the seventh is forced to 1.
  recorder.setBoundaryLimit(6);
  EXPECT_EQ(boundary(5, 0), 500);
  EXPECT_FALSE(recorder.limitReached());
  EXPECT_EQ(boundary(5, 0), 1);
  EXPECT_TRUE(recorder.limitReached());
}

TEST_F(RecorderFixture, GivenKindsAndTheValueHook) {
  // No section is played here, so these kinds are the only source: place 0 is an INT32 and place 1
  // has a kind without a known size.
  recorder.setValueKinds({ZUVED_VALUE_INT32, 77});
  const void* seen = nullptr;
  recorder.setValueHook([&](const void* v, const OutputCall&) { seen = v; });
  const int32_t n = 42;
  const uint8_t other[2] = {9, 9};
  value(&n);
  EXPECT_EQ(seen, &n);
  value(other);  // a kind the recorder does not know: nothing is copied
  value(other);  // no kind given for this place at all
  const auto values = recorder.calls(OutputKind::FieldValue);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].asInt32(), 42);
  EXPECT_EQ(values[1].valueKind, 77);
  EXPECT_TRUE(values[1].value.empty());
  // An empty copy does not mean null, so isNull must be asked separately.
  EXPECT_FALSE(values[1].isNull);
  EXPECT_EQ(values[2].valueKind, kValueKindUnknown);
}

TEST_F(RecorderFixture, CallsWithForeignUserWordsAreStrays) {
  // The count is static and shared by all recorders, so only its growth can be tested.
  const size_t before = OutputRecorder::strayCalls();
  auto fn = slot<SOBoundaryFn>(12);
  // The first call has a live id with a wrong check word. The second has a matching check word for
  // an id that no recorder holds. Both must fail, so neither test alone is enough to find a
  // recorder.
  EXPECT_EQ(fn(5, 0, recorder.id(), 0), 1) << "a stray read must stop";
  EXPECT_EQ(fn(5, 0, 0xFFFFFF, 0xFFFFFF ^ OutputRecorder::kUserCheck), 1);
  EXPECT_EQ(OutputRecorder::strayCalls(), before + 2);
  EXPECT_EQ(recorder.count(OutputKind::Boundary), 0u);
}

}  // namespace
}  // namespace zuved::testing
