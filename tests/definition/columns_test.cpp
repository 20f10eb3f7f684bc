// VwStreamSection: the call sequence, the ColumnInfo members of every kind
// of field, the names as cut at 40 bytes, the reader's position, and the
// early ends when the definition file fails or changes after the open.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "damaged_database_builder.h"
#include "document_session.h"
#include "filter_types.h"
#include "io/char_file.h"

namespace zuved::testing {
namespace {

using maker::DatabaseBuilder;
using maker::FieldHandle;

constexpr const char* kDefName = "NAME.DBA";
// Ends every expected summary below, including those where a failed seek leaves out the "end" of
// the columns.
constexpr const char* kSectionEnd = "parameter(2154340,0)";

// A member the column does not write: it keeps what the previous column
// left there (zero before the first).
constexpr std::optional<uint32_t> kKept = std::nullopt;

// The numbers in each case follow the member order here: width, valueKind, numberFormat,
// numberAttr, extent, numberFlag. The width has no kept form, so each case must state it.
struct ColumnCase {
  const char* what;
  std::function<void(DatabaseBuilder&, const std::string&)> declare;
  uint32_t width;
  std::optional<uint32_t> valueKind, numberFormat, numberAttr, extent, numberFlag;
};

// In this order so that kept members show what the column before left.
const std::vector<ColumnCase>& columnCases() {
  // Inserting or moving a case changes what later ones inherit: "integer of 3" expects the
  // valueKind 2 left by the 4-byte float before it. For split numbers the extent is width - split
  // - 1, so width 10 and split 2 give 7, and split 9 gives 0. Splits of 12 and 255 exceed the
  // width and also give 0 instead of a negative number.
  static const std::vector<ColumnCase> cases = {
      {"text 30 shown 20", [](auto& db, auto& n) { db.text(n, 30, 20); }, 20, 11, kKept, kKept, 30,
       0},
      {"integer of 2", [](auto& db, auto& n) { db.number(n, 2); }, 6, 0, 0, 8, 0, 1},
      {"integer storage of 8", [](auto& db, auto& n) { db.number(n, 8); }, 15, 4, 0, 8, 0, 1},
      {"float 8, shown 10, split 2", [](auto& db, auto& n) { db.floating(n, 8, 1, 10, 7); }, 10, 4,
       4, 8, 7, 1},
      {"float 4, split 9", [](auto& db, auto& n) { db.floating(n, 4, 1, 10, 0); }, 10, 2, 4, 8, 0,
       1},
      {"integer of 3", [](auto& db, auto& n) { db.number(n, 3, 0, 3); }, 3, kKept, 0, 8, 0, 1},
      {"kind 2 of 8, split beyond width",
       [](auto& db, auto& n) { db.number(n, 8, 2, 10).splitLen(12); }, 10, 4, 4, 8, 0, 0},
      {"kind 2 of 4, split 2", [](auto& db, auto& n) { db.floating(n, 4, 2, 10, 7); }, 10, 2, 4, 8,
       7, 0},
      {"storage kind 5", [](auto& db, auto& n) { db.number(n, 4, 5, 9); }, 9, kKept, kKept, 8,
       kKept, 1},
      {"digits format 3", [](auto& db, auto& n) { db.digits(n, 10, 9, 3); }, 10, 11, kKept, kKept,
       12, 0},
      {"digits format 4", [](auto& db, auto& n) { db.digits(n, 10, 10, 4); }, 10, 11, kKept, kKept,
       14, 0},
      {"digits format 127", [](auto& db, auto& n) { db.mask(n, "000-0000"); }, 8, 11, kKept, kKept,
       7, 0},
      {"digits format 0", [](auto& db, auto& n) { db.digits(n, 10, 10, 0); }, 10, 11, kKept, kKept,
       10, 0},
      {"digits format 1", [](auto& db, auto& n) { db.digits(n, 5, 6, 1); }, 5, 11, kKept, kKept, 5,
       0},
      {"integer of 1", [](auto& db, auto& n) { db.number(n, 1); }, 4, 0, 0, 8, 0, 1},
      {"choice",
       [](auto& db, auto& n) {
         // The longest label has 5 letters, so the 9 expected as both width and extent has to come
         // from the display length.
         db.choice(n, {"Red", "Green", "Blue"}).displayLen(9);
       },
       9, 11, kKept, kKept, 9, 0},
      {"date", [](auto& db, auto& n) { db.date(n); }, 8, 11, kKept, kKept, 8, 0},
      {"time", [](auto& db, auto& n) { db.time(n); }, 8, 11, kKept, kKept, 8, 0},
      {"integer of 4", [](auto& db, auto& n) { db.number(n, 4); }, 11, 0, 0, 8, 0, 1},
      {"type 0", [](auto& db, auto& n) { db.field(n, 0, 7, 3); }, 7, 11, kKept, kKept, 3, 0},
      {"type 6", [](auto& db, auto& n) { db.field(n, 6, 7, 4); }, 7, 11, kKept, kKept, 4, 0},
      {"type 7", [](auto& db, auto& n) { db.field(n, 7, 7, 5); }, 7, 11, kKept, kKept, 5, 0},
      {"float 8, split 9", [](auto& db, auto& n) { db.floating(n, 8, 1, 10, 0); }, 10, 4, 4, 8, 0,
       1},
      {"float 8, split 255", [](auto& db, auto& n) { db.number(n, 8, 1, 10).splitLen(255); }, 10, 4,
       4, 8, 0, 1},
  };
  return cases;
}

// Counting from 100 keeps the names distinct and equally long: index 0 gives C100 and index 5
// gives C105.
std::string columnName(size_t i) { return "C" + std::to_string(100 + i); }

TEST(Columns, SequenceAndMembersForEveryKindOfField) {
  DatabaseBuilder db;
  const auto& cases = columnCases();
  for (size_t i = 0; i < cases.size(); ++i) cases[i].declare(db, columnName(i));
  FakeFileSet files;
  serveDatabase(files, db.build(), kDefName);
  OutputRecorder out;
  DocumentSession doc(files, out, kDefName);
  ASSERT_EQ(doc.open(), ZUVED_OPEN_OK);
  EXPECT_EQ(doc.section(), 0);

  // Starts as zeros, which is what the first column must show in the members it does not write.
  ColumnInfo previous{};
  std::string expected = "section(2), begin, ";
  const auto columns = out.calls(OutputKind::Column);
  // Has to stop the test on a mismatch, because the loop indexes columns by case number.
  ASSERT_EQ(columns.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const ColumnCase& c = cases[i];
    const ColumnInfo& got = columns[i].column;
    SCOPED_TRACE(c.what);
    // Turns a kept member into the value seen in the column before, so both kinds of expectation
    // compare the same way.
    const auto want = [](std::optional<uint32_t> v, uint32_t kept) { return v.value_or(kept); };
    EXPECT_EQ(got.size, 60);
    EXPECT_EQ(got.width, c.width);
    EXPECT_EQ(columns[i].columnName(), columnName(i));
    EXPECT_EQ(got.valueKind, want(c.valueKind, previous.valueKind));
    EXPECT_EQ(got.numberFormat, want(c.numberFormat, previous.numberFormat));
    EXPECT_EQ(got.numberAttr, want(c.numberAttr, previous.numberAttr));
    EXPECT_EQ(got.extent, want(c.extent, previous.extent));
    EXPECT_EQ(got.numberFlag, want(c.numberFlag, previous.numberFlag));
    // Both user values derive from the recorder's id, the second through an XOR, so a call that
    // carried other values would fail here.
    EXPECT_EQ(columns[i].user1, out.id());
    EXPECT_EQ(columns[i].user2, out.id() ^ OutputRecorder::kUserCheck);
    // A kept valueKind appears in the summary too: "integer of 3" is expected as column('C105',2).
    expected += "column('" + columnName(i) + "'," +
                std::to_string(want(c.valueKind, previous.valueKind)) + "), ";
    // Must follow the checks. Carrying the whole column forward lets a value survive several
    // columns: the numberFormat 4 of "kind 2 of 4, split 2" is still expected at "digits format
    // 1", until "integer of 1" sets 0.
    previous = got;
  }
  expected += std::string("end, ") + kSectionEnd;
  EXPECT_EQ(out.summary(), expected);
}

// Repeats A to Z, so a shorter result is a prefix of a longer one, and the first 40 bytes of
// letters(60) equal letters(40).
std::string letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

// Takes the full array with its length, because a name of 40 bytes has no NUL and reading it as a
// C string would run past the array.
std::string nameBytes(const ColumnInfo& c) { return std::string(c.name, sizeof c.name); }

TEST(Columns, NamesAreCutAt40BytesAndNothingIsWrittenPastThem) {
  DamagedDatabaseBuilder db;
  db.number("N", 2);  // numberFormat 0, numberAttr 8, kept below
  db.text(letters(60), 4);
  db.text(letters(39), 4);
  db.text(letters(40), 4);
  db.text("", 4);
  FieldHandle tail = db.text("unused", 4);
  // The last name lies at the very end of the file, with no NUL: the end of
  // the file ends it. Its offset points past the name table, into the bytes
  // after the text pool, which nothing compares with L4.
  const uint32_t end = static_cast<uint32_t>(db.definitionFile().size());
  // The offset counts from the start of the name table and has 16 bits, so the distance must stay
  // below 65536. The size was taken before the append, which makes it the position of the T of
  // TAIL.
  tail.nameOffset(static_cast<uint16_t>(end - db.layout().nameTablePos));
  const std::string tailName = "TAIL";
  // The iterator range leaves out the string's terminator; any bytes appended after this would
  // become part of the name.
  db.appendToDefinition(std::vector<uint8_t>(tailName.begin(), tailName.end()));

  FakeFileSet files;
  serveDatabase(files, db.build(), kDefName);
  OutputRecorder out;
  DocumentSession doc(files, out, kDefName);
  ASSERT_EQ(doc.open(), ZUVED_OPEN_OK);
  doc.section();
  const auto cols = out.columns();
  ASSERT_EQ(cols.size(), 6u);

  // The 60-letter name fills all 40 bytes. The next two checks expect the 0 and 8 of the number
  // column before it, which a string column leaves alone, so a copy that ran over them would show.
  EXPECT_EQ(nameBytes(cols[1]), letters(40));
  EXPECT_EQ(cols[1].numberFormat, 0);
  EXPECT_EQ(cols[1].numberAttr, 8u);
  EXPECT_EQ(cols[1].valueKind, ZUVED_VALUE_STRING);

  // The longest name that still has room for its NUL: 39 letters and the terminator make 40 bytes.
  EXPECT_EQ(nameBytes(cols[2]).substr(0, 40), letters(39) + '\0');
  EXPECT_EQ(nameBytes(cols[3]), letters(40));  // no terminator
  EXPECT_EQ(cols[4].name[0], '\0');
  // The NUL is expected although the file holds none after TAIL.
  EXPECT_EQ(nameBytes(cols[5]).substr(0, 5), tailName + '\0');
}

TEST(Columns, ReaderPositionIsUnchangedAfterTheSection) {
  DatabaseBuilder db;
  db.text("A", 4);
  db.choice("B", {"x", "y"});
  FakeFileSet files;
  const maker::BuiltDatabase built = db.build();
  serveDatabase(files, built, kDefName);
  OutputRecorder out;
  DocumentSession doc(files, out, kDefName);
  ASSERT_EQ(doc.open(), ZUVED_OPEN_OK);
  EXPECT_EQ(VwCharTell(doc.charFile()), built.layout.textPoolPos);
  doc.section();
  EXPECT_EQ(VwCharTell(doc.charFile()), built.layout.textPoolPos);
  // Moves the reader away from where the open left it, so that a section which went back to a
  // fixed position, and not to the one it found, would fail.
  ASSERT_EQ(VwCharSeek(doc.charFile(), 7, 0), 0);
  doc.section();
  EXPECT_EQ(VwCharTell(doc.charFile()), 7u);
  EXPECT_EQ(out.count(OutputKind::ColumnsEnd), 2u);
}

// A definition file whose names lie beyond the first 2048 bytes: the
// section's seeks to field records and to names each reach the host file,
// so faults and changes of the file after the open are seen.
DamagedDatabaseBuilder farNames() {
  DamagedDatabaseBuilder db;
  // Must come before the fields: their names are then placed after the 3000 bytes of padding.
  db.appendToNameTable(std::vector<uint8_t>(3000, 'p'));
  db.text("F1", 4);
  db.text("F2", 4);
  db.text("F3", 4);
  return db;
}

// Opens a sound document first, so that faults and changes set by a test affect the section alone.
// The document is declared after files and out, which it is built on, and is therefore destroyed
// before them.
class SectionEarlyEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    built = farNames().build();
    serveDatabase(files, built, kDefName);
    doc.emplace(files, out, kDefName);
    ASSERT_EQ(doc->open(), ZUVED_OPEN_OK);
    before = VwCharTell(doc->charFile());
    // Drops the calls made by the open, so the log a test searches starts with the section.
    files.clearLog();
  }
  // The host seek that the fault hit.
  int32_t failedSeekOffset() const {
    for (const auto& c : files.calls(kDefName)) {
      if (c.op == HostOp::Seek && c.injected) return c.offset;
    }
    // No expected offset is negative, so a fault that was never reached fails the comparison.
    return -1;
  }

  maker::BuiltDatabase built;
  FakeFileSet files;
  OutputRecorder out;
  std::optional<DocumentSession> doc;
  uint32_t before = 0;
};

// The section still returns 0 and sends its closing parameter call; the missing "end" is what
// tells a failed seek from a normal finish.
TEST_F(SectionEarlyEnd, FailedSeekToFirstFieldRecordEndsWithoutColumnsEnd) {
  files.failNth(HostOp::Seek, 1, kDefName);
  EXPECT_EQ(doc->section(), 0);
  EXPECT_EQ(failedSeekOffset(), 40);
  EXPECT_EQ(out.summary(), std::string("section(2), begin, ") + kSectionEnd);
}

// The first record has been read by now, but no column is sent without its name. F1 is the first
// name after the padding, hence nameTablePos + 3000.
TEST_F(SectionEarlyEnd, FailedSeekToAName) {
  files.failNth(HostOp::Seek, 2, kDefName);
  EXPECT_EQ(doc->section(), 0);
  EXPECT_EQ(failedSeekOffset(), static_cast<int32_t>(built.layout.nameTablePos + 3000));
  EXPECT_EQ(out.summary(), std::string("section(2), begin, ") + kSectionEnd);
}

// Each column costs two host seeks, one to the record and one to its name, so the third goes to
// the second record at 40 + 16 = 56.
TEST_F(SectionEarlyEnd, FailedSeekToSecondFieldRecordKeepsTheFirstColumn) {
  files.failNth(HostOp::Seek, 3, kDefName);
  EXPECT_EQ(doc->section(), 0);
  EXPECT_EQ(failedSeekOffset(), 56);
  EXPECT_EQ(out.summary(), std::string("section(2), begin, column('F1',11), ") + kSectionEnd);
}

// The columns member is the part of the summary between "begin, " and "end, ", so a text that is
// not empty needs its trailing comma and space.
struct ChangeCase {
  const char* name;
  std::function<void(Bytes&)> change;
  const char* columns;
};

// Found by GoogleTest through the argument's namespace, so a failing parameter prints as its name
// and not as raw bytes.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// The base already derives from the GoogleTest fixture class, so the parameter comes through
// WithParamInterface; TestWithParam would bring in that class a second time.
class SectionAfterChange : public SectionEarlyEnd,
                           public ::testing::WithParamInterface<ChangeCase> {};

// Unlike a failed seek, a record that cannot be accepted still lets the columns finish with "end".
TEST_P(SectionAfterChange, RefusedRecordEndsTheLoopWithColumnsEnd) {
  Bytes changed = files.bytes(kDefName);
  GetParam().change(changed);
  // Replaces the file under the open document, which passed its checks on the old bytes.
  files.add(kDefName, changed);
  EXPECT_EQ(doc->section(), 0);
  EXPECT_EQ(out.summary(),
            std::string("section(2), begin, ") + GetParam().columns + "end, " + kSectionEnd);
  // The reader must return to its old place even when the loop stops early.
  EXPECT_EQ(VwCharTell(doc->charFile()), before);
}

// Field records start at 40 and take 16 bytes, so 56 is the second and 72 the third; byte 2 of a
// record is its type and byte 13 its class. Types above 7 and classes above 4 are refused. The cut
// leaves 64 bytes, so the first record is whole, the second has 8 of its 16 bytes, and the name
// table is gone.
INSTANTIATE_TEST_SUITE_P(
    Definition, SectionAfterChange,
    ::testing::Values(
        ChangeCase{"SecondRecordType9", [](Bytes& b) { b[56 + 2] = 9; }, "column('F1',11), "},
        ChangeCase{"SecondRecordClass5", [](Bytes& b) { b[56 + 13] = 5; }, "column('F1',11), "},
        ChangeCase{"ThirdRecordType200", [](Bytes& b) { b[72 + 2] = 200; },
                   "column('F1',11), column('F2',11), "},
        // Cut inside the second record: the first name now lies past the
        // end, so it arrives empty.
        ChangeCase{"CutInsideSecondRecord", [](Bytes& b) { b.resize(56 + 8); }, "column('',11), "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuved::testing
