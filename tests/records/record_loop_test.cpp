// The record loop: status bytes, the positions handed with each boundary,
// what moves recordPos and recordCount, the host's answers, replay through
// the position words and direct calls, and the record length.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "damaged_database_builder.h"
#include "document_session.h"
#include "filter_types.h"

namespace zuved::testing {
namespace {

using maker::Cell;
using maker::DatabaseBuilder;

constexpr const char* kDefName = "NAME.DBA";

// The recorder's text for a delivered record. The position is where the scan for that record
// began, which lies before the record itself if deleted ones were skipped.
std::string at(uint32_t position) { return "boundary(5," + std::to_string(position) + ")"; }
// The end of the data and a failed record produce this same text, so the tests tell them apart by
// the values sent before it and by the position words.
constexpr const char* kEnd = "boundary(2,0)";

// Shared steps for the tests below: open() once, then read() or readRecord(), which return just
// the calls made since they began, then expectPosition() for the state left behind.
class RecordLoop : public ::testing::Test {
 protected:
  // Opens the database and announces its columns (so that the recorder
  // knows how to copy the values), then forgets the section's calls.
  void open(const DatabaseBuilder& db) {
    // Kept because expected positions are multiples of the record length.
    length = db.recordLength();
    serveDatabase(files, db.build(), kDefName);
    doc.emplace(files, out, kDefName);
    ASSERT_EQ(doc->open(), ZUVED_OPEN_OK);
    doc->section();
    out.clear();
    // A host that answers 0 to kind 2 is sent round again, so a broken loop could run on forever.
    // The limit stops that, and read() checks that it was not reached.
    out.setBoundaryLimit(100);
  }
  std::string read() {
    const size_t mark = out.mark();
    EXPECT_EQ(doc->read(), 0);
    // The marker for a running read must be cleared on the way out, whichever way the loop ended.
    EXPECT_EQ(doc->context()->state.inRead, 0);
    EXPECT_FALSE(out.limitReached());
    return out.summary(mark);
  }
  // Asks for one record at a given position, independent of where recordPos stands, and runs no
  // checks of its own.
  std::string readRecord(uint32_t position) {
    const size_t mark = out.mark();
    doc->readRecord(position);
    return out.summary(mark);
  }
  // recordPos is where the next read begins. recordCount counts deliveries, so a record delivered
  // twice counts twice.
  void expectPosition(uint32_t recordPos, uint32_t recordCount) {
    const ZuvedPosition p = doc->getData();
    EXPECT_EQ(p.recordPos, recordPos);
    EXPECT_EQ(p.recordCount, recordCount);
  }

  FakeFileSet files;
  OutputRecorder out;
  // Built in open(), once the files are served. Being declared after files and out, it is
  // destroyed before them.
  std::optional<DocumentSession> doc;
  uint32_t length = 0;
};

DatabaseBuilder oneText() {
  DatabaseBuilder db;
  db.text("T", 3);
  return db;
}

enum class Status { Live, Deleted, End };
struct StatusCase {
  uint8_t status;
  Status meaning;
};
// The cast makes the status print as a number; a uint8_t would be written as a character.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << int(c.status); }

class StatusByte : public RecordLoop, public ::testing::WithParamInterface<StatusCase> {};

// The second row is live, so it shows what the first status did: delivered after A, delivered
// alone, or not reached.
TEST_P(StatusByte, DecidesLiveDeletedOrEnd) {
  DatabaseBuilder db = oneText();
  db.row({"A"}, GetParam().status);
  db.row({"B"});
  db.endRecord();
  open(db);
  const std::string got = read();
  const uint32_t L = length;
  switch (GetParam().meaning) {
    case Status::Live:
      EXPECT_EQ(got, "value('A'), " + at(0) + ", value('B'), " + at(L) + ", " + kEnd);
      expectPosition(2 * L, 2);
      break;
    case Status::Deleted:
      // B lies at L, yet its boundary says 0, because the scan started at the deleted record.
      EXPECT_EQ(got, "value('B'), " + at(0) + ", " + kEnd);
      expectPosition(2 * L, 1);
      break;
    case Status::End:
      EXPECT_EQ(got, kEnd);
      // Nothing moves: the read ends on the record that carries the status.
      expectPosition(0, 0);
      break;
  }
}

// Below 16, the even values shown are live and the odd ones deleted. From 16 on the value means
// the end, and that test wins over the odd one: 17 ends the data.
INSTANTIATE_TEST_SUITE_P(
    Records, StatusByte,
    ::testing::Values(StatusCase{0, Status::Live}, StatusCase{2, Status::Live},
                      StatusCase{14, Status::Live}, StatusCase{1, Status::Deleted},
                      StatusCase{3, Status::Deleted}, StatusCase{15, Status::Deleted},
                      StatusCase{16, Status::End}, StatusCase{17, Status::End},
                      StatusCase{128, Status::End}, StatusCase{255, Status::End}),
    [](const auto& info) { return std::to_string(info.param.status); });

TEST_F(RecordLoop, ThreeLiveRecordsThenEnd) {
  DatabaseBuilder db = oneText();
  db.row({"A"});
  db.row({"B"});
  db.row({"C"});
  db.endRecord();
  open(db);
  const uint32_t L = length;
  EXPECT_EQ(read(), "value('A'), " + at(0) + ", value('B'), " + at(L) + ", value('C'), " +
                        at(2 * L) + ", " + kEnd);
  // The end record sits at 3 * L and is not stepped over, so a repeated read finds it again.
  expectPosition(3 * L, 3);
  // The end is met again where it stands.
  EXPECT_EQ(read(), kEnd);
  expectPosition(3 * L, 3);
}

// There is not even an end record here; running out of data at position 0 has the same result.
TEST_F(RecordLoop, EmptyDataFileEndsAtOnce) {
  open(oneText());
  EXPECT_EQ(read(), kEnd);
  expectPosition(0, 0);
}

TEST_F(RecordLoop, Kind5CarriesTheScanStartInFrontOfDeletedRecords) {
  DatabaseBuilder db = oneText();
  db.deletedRow({"X"});
  db.deletedRow({"Y"}, 15);
  db.row({"C"});
  db.row({"D"});
  db.endRecord();
  open(db);
  const uint32_t L = length;
  // Stops the read after C, so that the position can be inspected between the two records.
  out.setBoundaryAnswers({1}, 0);
  EXPECT_EQ(read(), "value('C'), " + at(0));
  // The deleted records take up 0 and L and C lies at 2 * L, so the next scan starts at 3 * L.
  // Skipped records are not counted.
  expectPosition(3 * L, 1);
  out.setBoundaryAnswer({});
  EXPECT_EQ(read(), "value('D'), " + at(3 * L) + ", " + kEnd);
  expectPosition(4 * L, 2);
}

// Without an end record, the scan passes both deleted rows and only then runs out of data.
// recordPos therefore ends at 3 * L although the last delivery was at 0.
TEST_F(RecordLoop, DataEndingInDeletedRecordsLeavesRecordPosPastThem) {
  DatabaseBuilder db = oneText();
  db.row({"A"});
  db.deletedRow({"X"});
  db.deletedRow({"Y"});
  open(db);
  EXPECT_EQ(read(), "value('A'), " + at(0) + ", " + kEnd);
  expectPosition(3 * length, 1);
}

TEST_F(RecordLoop, RecordCutShortAtEndOfDataFile) {
  DamagedDatabaseBuilder db(oneText());
  db.row({"A"});
  db.row({"B"});
  db.row({"C"});
  // One byte short is enough: C is not delivered in part, and recordPos stays at its start, 2 * L.
  db.truncateData(3 * db.recordLength() - 1);
  open(db);
  const uint32_t L = length;
  EXPECT_EQ(read(), "value('A'), " + at(0) + ", value('B'), " + at(L) + ", " + kEnd);
  expectPosition(2 * L, 2);
  EXPECT_EQ(read(), kEnd);
  expectPosition(2 * L, 2);
}

// Values sent before the failing field are not taken back, and the fields after it are not sent.
// The host learns of the failure from kind 2 alone.
TEST_F(RecordLoop, FormatterFailingInThirdFieldThenNextRecordByDirectCall) {
  DatabaseBuilder db;
  db.text("T", 2);
  db.number("N", 2);
  db.choice("C", {"Red", "Green", "Blue"});
  db.text("U", 2);
  db.row({"a", 1, 4, "z"});  // choice 4 of a list of 3
  db.row({"b", 2, "Green", "y"});
  db.row({"c", 3, "Blue", "x"});
  open(db);
  const uint32_t L = length;
  EXPECT_EQ(read(), std::string("value('a'), value(1), ") + kEnd);
  // The failed record is neither counted nor passed, so a plain read would meet it again.
  expectPosition(0, 0);
  // Asking by position is how a host gets beyond the bad record. On success it moves recordPos
  // behind the record it delivered.
  EXPECT_EQ(readRecord(L), "value('b'), value(2), value('Green'), value('y'), " + at(L));
  expectPosition(2 * L, 1);
  // The failing record fails the same way when asked for again.
  EXPECT_EQ(readRecord(0), std::string("value('a'), value(1), ") + kEnd);
  // The failure puts recordPos back to the record asked for, but leaves the count of earlier
  // deliveries alone.
  expectPosition(0, 1);
}

TEST_F(RecordLoop, HostAnswering0ToKind2SeesKind2Again) {
  DatabaseBuilder db = oneText();
  db.row({"A"});
  open(db);
  int ends = 0;
  out.setBoundaryAnswer([&](uint32_t kind, uint32_t) {
    if (kind != ZUVED_BOUNDARY_FAILED) return 0;
    // Answers 0, 0 and then 1, so the boundary is seen three times before the read returns.
    return ++ends < 3 ? 0 : 1;
  });
  EXPECT_EQ(read(), "value('A'), " + at(0) + ", " + kEnd + ", " + kEnd + ", " + kEnd);
  EXPECT_EQ(ends, 3);
  // The repeated ends change neither position nor count.
  expectPosition(length, 1);
}

TEST_F(RecordLoop, HostStopIsTheAnswersLow16Bits) {
  DatabaseBuilder db = oneText();
  db.row({"A"});
  db.row({"B"});
  db.row({"C"});
  open(db);
  const uint32_t L = length;
  // 0x10000 has no low bits set: go on. 1 after the second record: stop.
  out.setBoundaryAnswers({0x10000, 1}, 1);
  EXPECT_EQ(read(), "value('A'), " + at(0) + ", value('B'), " + at(L));
  // The flag is still set after the read returns, and the next read has to go on in spite of it.
  EXPECT_EQ(doc->context()->state.stopRequested, 1);
  // The next read goes on with the record after.
  EXPECT_EQ(read(), "value('C'), " + at(2 * L));
}

TEST_F(RecordLoop, ReplayThroughGetDataAndSetData) {
  DatabaseBuilder db = oneText();
  db.row({"A"});
  db.deletedRow({"X"});
  db.row({"B"});
  db.row({"C"});
  db.endRecord();
  open(db);
  const uint32_t L = length;
  out.setBoundaryAnswers({1}, 1);
  EXPECT_EQ(read(), "value('A'), " + at(0));
  // Taken while the scan stands at the deleted row, at L. B lies at 2 * L, C at 3 * L and the end
  // record at 4 * L.
  const ZuvedPosition saved = doc->getData();
  EXPECT_EQ(saved.recordPos, L);
  EXPECT_EQ(saved.recordCount, 1u);
  out.setBoundaryAnswer({});
  const std::string rest = read();
  EXPECT_EQ(rest, "value('B'), " + at(L) + ", value('C'), " + at(3 * L) + ", " + kEnd);
  expectPosition(4 * L, 3);
  // Both words go back, the count as well as the position; otherwise the replay would end with a
  // count of 5 instead of 3.
  doc->setData(saved);
  expectPosition(L, 1);
  EXPECT_EQ(read(), rest);
  expectPosition(4 * L, 3);
}

// The position in a record boundary can be used to fetch that record again: asking for 0 skips the
// deleted row a second time and arrives at C.
TEST_F(RecordLoop, DirectCallWithKind5PositionDeliversTheSameRecordAgain) {
  DatabaseBuilder db = oneText();
  db.deletedRow({"X"});
  db.row({"C"});
  db.row({"D"});
  open(db);
  const uint32_t L = length;
  out.setBoundaryAnswers({1}, 1);
  EXPECT_EQ(read(), "value('C'), " + at(0));
  expectPosition(2 * L, 1);
  EXPECT_EQ(readRecord(0), "value('C'), " + at(0));
  // Position as before, but the count has grown, since the direct call delivered C again.
  expectPosition(2 * L, 2);
  EXPECT_EQ(readRecord(2 * L), "value('D'), " + at(2 * L));
  expectPosition(3 * L, 3);
  // No data is left at 3 * L, so the call reports the end and changes nothing.
  EXPECT_EQ(readRecord(3 * L), kEnd);
  expectPosition(3 * L, 3);
}

// Types 0, 6 and 7 still produce one call per field, with null. That keeps values lined up with
// their columns, and the text field after them arrives as usual.
TEST_F(RecordLoop, TypesWithoutFormatterGetNull) {
  DatabaseBuilder db;
  db.field("Z", 0, 2, 2);
  db.field("S", 6, 2, 2);
  db.field("V", 7, 2, 2);
  db.text("T", 2);
  db.row({"zz", "ss", "vv", "tt"});
  open(db);
  EXPECT_EQ(read(), "value(null), value(null), value(null), value('tt'), " + at(0) + ", " + kEnd);
}

// Such a record is asked for like any other: the refill reads a window's
// worth, and the short window ends the data.
TEST_F(RecordLoop, RecordLongerThanTheWindowYieldsNoRecordsAfterARefill) {
  DatabaseBuilder db;
  // Nine fields of 255 bytes make 2295 bytes of data, more than the 2048 of one window.
  for (int i = 0; i < 9; ++i) db.text("T", 255);
  ASSERT_GT(db.recordLength(), kWindowSize);
  db.row({"a"});
  db.row({"b"});
  open(db);
  // Drops the file calls made while opening, so the log below holds those of the read alone.
  files.clearLog();
  EXPECT_EQ(read(), kEnd);
  // A single read shows that the loop gives up after one refill rather than trying again.
  EXPECT_EQ(files.summary("NAME.dbm"), "open(1,'NAME.dbm'), seek(0,0), read(2048), close");
  expectPosition(0, 0);
}

// Field counts of 8, 9 and 17 with dataLen summing to 100 give records of
// 103, 104 and 105 bytes; three records in a row show the length used.
struct LengthCase {
  int fields;
  uint32_t length;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.fields << " fields"; }

class RecordLength : public RecordLoop, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(RecordLength, FollowsTheFieldCount) {
  const int n = GetParam().fields;
  // Gives all but the last field an equal share of at most 12 bytes, and the last one the
  // remainder. Eight fields get 12 each and 16 at the end, nine get 12 and 4, seventeen get 6 and
  // 4; the sum is 100 each time.
  const uint8_t each = static_cast<uint8_t>(96 / (n - 1) > 12 ? 12 : 96 / (n - 1));
  const uint8_t last = static_cast<uint8_t>(100 - each * (n - 1));
  DatabaseBuilder db;
  for (int i = 0; i < n; ++i) db.text("F" + std::to_string(i), i + 1 < n ? each : last);
  ASSERT_EQ(db.recordDataLen(), 100);
  // A letter per record, so a wrong record length would bring in bytes of a neighbour.
  for (char r = 'a'; r <= 'c'; ++r) {
    std::vector<Cell> row;
    for (int i = 0; i < n; ++i) row.emplace_back(std::string(i + 1 < n ? each : last, r));
    db.row(row);
  }
  open(db);
  ASSERT_EQ(length, GetParam().length);
  read();
  const auto boundaries = out.calls(OutputKind::Boundary);
  // Three records and the end.
  ASSERT_EQ(boundaries.size(), 4u);
  for (uint32_t r = 0; r < 3; ++r) EXPECT_EQ(boundaries[r].arg2, r * GetParam().length);
  const auto records = out.records();
  for (size_t r = 0; r < 3; ++r) {
    ASSERT_EQ(records[r].size(), static_cast<size_t>(n));
    // Checking the first and last field covers both ends of the record.
    EXPECT_EQ(records[r].front().asString(), std::string(each, static_cast<char>('a' + r)));
    EXPECT_EQ(records[r].back().asString(), std::string(last, static_cast<char>('a' + r)));
  }
}

// The part beyond the 100 data bytes is 3, 4 and 5: one more byte for each further group of eight
// fields that is begun.
INSTANTIATE_TEST_SUITE_P(Records, RecordLength,
                         ::testing::Values(LengthCase{8, 103}, LengthCase{9, 104},
                                           LengthCase{17, 105}),
                         [](const auto& info) { return std::to_string(info.param.fields); });

// The field records are read again for every record; a definition file
// that fails or changes after the open fails the record. Its names lie
// beyond the first 2048 bytes, so the seek to the field table reaches the
// host file.
class FieldTableAfterOpen : public RecordLoop {
 protected:
  void SetUp() override {
    DamagedDatabaseBuilder db;
    // Has to come before the fields are added, so that their names land behind the filler.
    db.appendToNameTable(std::vector<uint8_t>(3000, 'p'));
    db.text("A", 2);
    db.text("B", 2);
    db.row({"a", "b"});
    open(db);
  }
};

TEST_F(FieldTableAfterOpen, FailedSeekToFieldTableSendsNothing) {
  // Armed after SetUp() has opened the database, so it hits the first seek of the read.
  files.failNth(HostOp::Seek, 1, kDefName);
  EXPECT_EQ(read(), kEnd);
  expectPosition(0, 0);
}

TEST_F(FieldTableAfterOpen, LaterFieldRecordUnreadableFailsAfterTheFirstValue) {
  // Field records start at 40 and are 16 bytes long. A file of 64 bytes holds the first one whole
  // and half of the second, so A is delivered before B fails.
  files.truncate(kDefName, 56 + 8);
  EXPECT_EQ(read(), std::string("value('a'), ") + kEnd);
  expectPosition(0, 0);
}

TEST_F(FieldTableAfterOpen, FirstFieldRecordUnreadableSendsNothing) {
  // At 48 bytes even the first field record is cut in half, so no value goes out.
  files.truncate(kDefName, 40 + 8);
  EXPECT_EQ(read(), kEnd);
}

}  // namespace
}  // namespace zuved::testing
