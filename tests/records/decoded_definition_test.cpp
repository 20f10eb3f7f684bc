// The record loop reuses what it decoded from the definition file's
// buffered bytes: a record read after others gives the same values, the
// same calls of the host's file routines and the same reader position as
// the same record read first thing after the open; and a definition file
// changed on disk is seen exactly when the reader's buffer is refilled.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "damaged_database_builder.h"
#include "document_session.h"
#include "filter_types.h"
#include "io/char_file.h"
#include "records/field_plan.h"

namespace zuved::testing {
namespace {

using maker::Cell;

constexpr const char* kDefName = "PLAN.DBA";

// What one record read gave: the output calls, the definition file's host
// calls during it, and where the reader stood at the boundary.
struct RecordRead {
  std::string values;
  std::string definitionCalls;
  uint32_t readerAtBoundary = 0;
  bool operator==(const RecordRead&) const = default;
};
void PrintTo(const RecordRead& r, std::ostream* os) {
  *os << r.values << " | " << r.definitionCalls << " | reader at " << r.readerAtBoundary;
}

// One document over its own files. A session without the plan forgets what
// the record loop decoded at every boundary, so that each record is read
// from the bytes again: the reference for one that keeps it.
struct Session {
  FakeFileSet files;
  OutputRecorder out;
  std::optional<DocumentSession> doc;
  uint32_t readerAtBoundary = 0;
  bool goOn = false;  // answer 0 to records, as VwStreamRead's host

  Session(const maker::BuiltDatabase& db, bool keepPlan) {
    serveDatabase(files, db, kDefName);
    doc.emplace(files, out, kDefName);
    EXPECT_EQ(doc->open(), 0);
    doc->section();
    out.setBoundaryAnswer([this, keepPlan](uint32_t kind, uint32_t) {
      readerAtBoundary = VwCharTell(doc->charFile());
      if (!keepPlan) forgetPlan(&doc->context()->state);
      return goOn && kind == ZUVED_BOUNDARY_RECORD ? 0 : 1;
    });
  }
  RecordRead readRecord(uint32_t position) {
    const size_t outMark = out.mark();
    const size_t fileMark = files.mark();
    doc->readRecord(position);
    return {out.summary(outMark), files.summary(kDefName, fileMark), readerAtBoundary};
  }
  RecordRead read() {
    goOn = true;
    const size_t outMark = out.mark();
    const size_t fileMark = files.mark();
    doc->read();
    goOn = false;
    return {out.summary(outMark), files.summary(kDefName, fileMark), readerAtBoundary};
  }
  bool planHeld() const { return planHolds(doc->charFile(), &doc->context()->state); }
};

const std::string kLong(300, 'L');

// Every field type that reads the definition file, with choice lists that
// hold an empty text, a text longer than a value may be, a list shared by
// two fields, and a list whose count promises more texts than follow it
// (its third text is the mask, its fourth runs into the end of the file).
// The field named `last` comes last, so that where its reads leave the
// reader is where the record leaves it.
DamagedDatabaseBuilder everyDefinitionRead(size_t namePadding, char last) {
  DamagedDatabaseBuilder db;
  if (namePadding > 0) db.appendToNameTable(std::vector<uint8_t>(namePadding, 'p'));
  const uint8_t shared = db.choiceList({"open", "", kLong, "x", std::string(253, 'y')});
  const uint8_t short_ = db.choiceList({"a", "b"}, 9);
  std::string order = "TCMcPDX";
  order.erase(order.find(last), 1);
  order += last;
  for (char f : order) {
    switch (f) {
      case 'T': db.text("T", 3); break;
      case 'C': db.choice("C1", shared); break;
      case 'M': db.mask("M", "000-0000"); break;
      case 'c': db.choice("C2", shared); break;
      case 'P': db.digits("P", 14, 10, maker::kDigitsPhone); break;
      case 'D': db.date("D"); break;
      case 'X': db.choice("C3", short_); break;
    }
  }
  // A text without its zero byte at the very end of the definition file:
  // the fourth of the short list, after its two and the mask.
  db.appendToTextPool("zz");
  auto choice = [](uint8_t n) { return Cell::bytes({n}); };
  struct Row {
    uint8_t c1, c2, c3;
    const char* m;
  };
  auto add = [&](const Row& r, uint8_t status) {
    std::vector<Cell> cells;
    for (char f : order) {
      switch (f) {
        case 'T': cells.emplace_back("abc"); break;
        case 'C': cells.push_back(choice(r.c1)); break;
        case 'M': cells.emplace_back(r.m); break;
        case 'c': cells.push_back(choice(r.c2)); break;
        case 'P': cells.emplace_back("0123456789"); break;
        case 'D': cells.emplace_back("311299"); break;
        case 'X': cells.push_back(choice(r.c3)); break;
      }
    }
    db.row(cells, status);
  };
  const Row rows[] = {
      {1, 2, 1, "5551234"}, {2, 1, 2, "55"},      {3, 3, 0, "5551234"}, {4, 5, 1, ""},
      {5, 4, 2, "5551234"}, {0, 0, 0, "1"},       {3, 1, 1, "5551234"}, {6, 1, 1, "5551234"},
      {1, 1, 3, "5551234"}, {1, 0, 9, "5551234"}, {2, 2, 2, "0000000"}, {1, 1, 4, "5551234"},
  };
  for (const Row& r : rows) add(r, maker::kStatusLive);
  add(rows[0], 1);  // deleted
  add(rows[6], maker::kStatusLive);
  return db;
}

class DecodedDefinition : public ::testing::TestWithParam<std::tuple<size_t, char>> {};

TEST_P(DecodedDefinition, ReadsAsIfEveryRecordWereDecodedAgain) {
  const auto [padding, last] = GetParam();
  const DamagedDatabaseBuilder db = everyDefinitionRead(padding, last);
  const maker::BuiltDatabase built = db.build();
  const uint32_t length = db.recordLength();
  const uint32_t records = static_cast<uint32_t>(built.data.size() / length);

  Session planned(built, true);
  Session reference(built, false);
  EXPECT_EQ(planned.read(), reference.read());
  // Every record directly, forwards and then backwards, and the reads
  // that go on from wherever that left them.
  bool held = false;
  std::vector<uint32_t> order;
  for (uint32_t r = 0; r < records; ++r) order.push_back(r * length);
  for (uint32_t r = records; r-- > 0;) order.push_back(r * length);
  for (uint32_t position : order) {
    SCOPED_TRACE(position);
    EXPECT_EQ(planned.readRecord(position), reference.readRecord(position));
    held = held || planned.planHeld();
  }
  EXPECT_EQ(planned.read(), reference.read());
  // With the tables inside one buffer the decoded forms are kept; beyond
  // it every record refills the buffer and nothing decoded can stay.
  EXPECT_EQ(held, padding == 0);
}

// Within the buffer, and with the tables beyond the first 2048 bytes of the
// definition file so that every record's reads refill the buffer.
INSTANTIATE_TEST_SUITE_P(Records, DecodedDefinition,
                         ::testing::Combine(::testing::Values(size_t{0}, size_t{3000}),
                                            ::testing::Values('C', 'M', 'X')),
                         [](const auto& info) {
                           return "padding" + std::to_string(std::get<0>(info.param)) + "_last" +
                                  std::get<1>(info.param);
                         });

// A definition file changed on disk after the open: the reader serves what
// its buffer holds, and the change is read when the buffer is next filled.
TEST(DecodedDefinitionChanged, TheChangeIsReadWhenTheBufferIsRefilled) {
  DamagedDatabaseBuilder db;
  db.appendToNameTable(std::vector<uint8_t>(3000, 'p'));
  db.text("A", 2);
  db.text("B", 2);
  for (const char* b : {"b0", "b1", "b2", "b3"}) db.row({"aa", b});
  const maker::BuiltDatabase built = db.build();
  const uint32_t length = db.recordLength();
  Session s(built, true);

  // Field B becomes a type without a formatter, on disk only.
  Bytes changed = built.definition;
  changed[40 + 16 + 2] = 6;
  s.files.add(kDefName, changed);

  // The first record's seek to the field table leaves the buffer (which
  // stands after the names): the refill reads the change.
  RecordRead r = s.readRecord(0);
  EXPECT_EQ(r.values, "value('aa'), value(null), boundary(5,0)");
  EXPECT_NE(r.definitionCalls, "");

  // Changed back on disk: the buffer still holds the field table, so the
  // next records are served from it, without a host call.
  s.files.add(kDefName, built.definition);
  for (uint32_t i = 1; i < 3; ++i) {
    r = s.readRecord(i * length);
    EXPECT_EQ(r.values, "value('aa'), value(null), boundary(5," + std::to_string(i * length) + ")");
    EXPECT_EQ(r.definitionCalls, "");
  }

  // The section's names lie past the buffer: it refills, and the next
  // record's seek to the field table refills again and reads the file as
  // it is now.
  s.doc->section();
  r = s.readRecord(3 * length);
  EXPECT_EQ(r.values, "value('aa'), value('b3'), boundary(5," + std::to_string(3 * length) + ")");
  EXPECT_NE(r.definitionCalls, "");
}

}  // namespace
}  // namespace zuved::testing
