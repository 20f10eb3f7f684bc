// VwStreamOpen over definition files made with the builder: every result
// with its cause, what the open leaves in the document's state, and the
// header walk's fixed field-table offset.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "damaged_database_builder.h"
#include "document_session.h"
#include "filter_types.h"
#include "io/char_file.h"

namespace zuved::testing {
namespace {

constexpr const char* kDefName = "NAME.DBA";

// Three fields (dataLen 4, 2, 6); addRecord() gives them one record. Laid out: L0 at 0, L1 at
// 34, L2 at 38, fields 40..87, L3 at 88, L4 at 90, names 92..97, L5 at 98;
// 100 bytes.
DamagedDatabaseBuilder threeFields() {
  DamagedDatabaseBuilder db;
  db.text("A", 4);
  db.number("B", 2);
  db.date("C");
  return db;
}

void addRecord(DamagedDatabaseBuilder& db) { db.row({"x", 1, "010203"}); }

// A database served as kDefName and its data file, and a document over it
// that is not opened yet; `openName` is the name handed to the open.
struct ServedFiles {
  explicit ServedFiles(const maker::BuiltDatabase& db) { serveDatabase(files, db, kDefName); }
  FakeFileSet files;
};
struct Served : ServedFiles {
  explicit Served(const maker::BuiltDatabase& db, const std::string& openName = "")
      : ServedFiles(db), doc(files, out, kDefName, openName) {}
  OutputRecorder out;
  DocumentSession doc;
};

void expectFilterInfo(const FilterInfo& info) {
  EXPECT_EQ(info.filterType, 122);
  EXPECT_EQ(info.word1, 1);
  EXPECT_STREQ(info.filterName, "DataEase 4.x");
}

struct OpenCase {
  const char* name;
  std::function<void(DamagedDatabaseBuilder&)> change;
  int32_t expected;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenResult : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenResult, AnswersWithItsCauseAndFillsFilterInfo) {
  DamagedDatabaseBuilder db = threeFields();
  GetParam().change(db);
  addRecord(db);
  Served served(db.build());
  EXPECT_EQ(served.doc.open(), GetParam().expected);
  expectFilterInfo(served.doc.info());
  EXPECT_EQ(served.files.serviceFilesOpen(), 0u);
  EXPECT_EQ(served.files.misuseCount(), 0u);
  // Nothing reaches the host through the output routines during an open.
  EXPECT_EQ(served.out.calls().size(), 0u);
}

const OpenCase kOpenCases[] = {
    {"Sound", [](DamagedDatabaseBuilder&) {}, ZUVED_OPEN_OK},
    {"EmptyFile", [](DamagedDatabaseBuilder& db) { db.truncateDefinition(0); }, ZUVED_OPEN_EMPTY},
    {"EndsInsideL0", [](DamagedDatabaseBuilder& db) { db.truncateDefinition(1); },
     ZUVED_OPEN_EMPTY},
    {"EndsBeforeL1", [](DamagedDatabaseBuilder& db) { db.truncateDefinition(34); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"EndsInsideL1", [](DamagedDatabaseBuilder& db) { db.truncateDefinition(35); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"EndsInsideL2", [](DamagedDatabaseBuilder& db) { db.truncateDefinition(39); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"L2Is0", [](DamagedDatabaseBuilder& db) { db.lengthWord(2, 0); }, ZUVED_OPEN_NOT_DATAEASE},
    {"L2Is15", [](DamagedDatabaseBuilder& db) { db.lengthWord(2, 15); }, ZUVED_OPEN_NOT_DATAEASE},
    {"L2Is32768", [](DamagedDatabaseBuilder& db) { db.lengthWord(2, 0x8000); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"L2Is65535", [](DamagedDatabaseBuilder& db) { db.lengthWord(2, 0xFFFF); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"EndsInsideFirstFieldRecord", [](DamagedDatabaseBuilder& db) { db.truncateDefinition(41); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"EndsInsideLastFieldRecord", [](DamagedDatabaseBuilder& db) { db.truncateDefinition(87); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"EndsBeforeL3", [](DamagedDatabaseBuilder& db) { db.truncateDefinition(88); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"EndsInsideL4", [](DamagedDatabaseBuilder& db) { db.truncateDefinition(91); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"EndsInsideL5", [](DamagedDatabaseBuilder& db) { db.truncateDefinition(99); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"Type9InLastRecord", [](DamagedDatabaseBuilder& db) { db.fieldAt(2).type(9); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"Type255InFirstRecord", [](DamagedDatabaseBuilder& db) { db.fieldAt(0).type(255); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"Class5InMiddleRecord", [](DamagedDatabaseBuilder& db) { db.fieldAt(1).fieldClass(5); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"Class255InLastRecord", [](DamagedDatabaseBuilder& db) { db.fieldAt(2).fieldClass(255); },
     ZUVED_OPEN_NOT_DATAEASE},
    {"Type7Class4Accepted",
     [](DamagedDatabaseBuilder& db) {
       db.fieldAt(0).type(7);
       db.fieldAt(1).fieldClass(4);
     },
     ZUVED_OPEN_OK},
};

INSTANTIATE_TEST_SUITE_P(Definition, OpenResult, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StreamOpen, AcceptsTypesWithoutFormatterAndClass4) {
  DamagedDatabaseBuilder db;
  db.field("Z", 0, 3, 3);
  db.field("S", 6, 3, 3).fieldClass(4);
  db.field("V", 7, 3, 3);
  db.text("T", 2).fieldClass(3);
  Served served(db.build());
  EXPECT_EQ(served.doc.open(), ZUVED_OPEN_OK);
  EXPECT_EQ(served.doc.context()->state.fieldCount, 4);
}

TEST(StreamOpen, SoundFileLeavesTablePositionsAndReaderAtTextPool) {
  DamagedDatabaseBuilder db = threeFields();
  db.choice("D", {"Red", "Green"});
  addRecord(db);
  const maker::BuiltDatabase built = db.build();
  Served served(built);
  ASSERT_EQ(served.doc.open(), ZUVED_OPEN_OK);
  const FilterState& s = served.doc.context()->state;
  EXPECT_EQ(s.fieldTablePos, 40u);
  EXPECT_EQ(s.fieldCount, 4);
  EXPECT_EQ(s.recordDataLen, 4 + 2 + 6 + 1);
  EXPECT_EQ(s.choiceTablePos, built.layout.choiceTablePos);
  EXPECT_EQ(s.nameTablePos, built.layout.nameTablePos);
  EXPECT_EQ(s.textPoolPos, built.layout.textPoolPos);
  EXPECT_EQ(s.recordPos, 0u);
  EXPECT_EQ(s.recordCount, 0u);
  EXPECT_EQ(s.fieldIndex, 0);
  EXPECT_EQ(s.inRead, 0);
  EXPECT_EQ(s.windowLen, 0);
  EXPECT_EQ(s.curField, nullptr);
  EXPECT_STREQ(s.fileName, "NAME.dbm");
  EXPECT_EQ(VwCharTell(served.doc.charFile()), built.layout.textPoolPos);
  // The data file was opened once to prove it is there, and closed again.
  EXPECT_EQ(served.files.count(HostOp::Close, "NAME.dbm"), 1u);
  EXPECT_EQ(served.files.serviceFilesOpen(), 0u);
}

TEST(StreamOpen, TwoFieldsOf8And4GiveRecordDataLen12) {
  DamagedDatabaseBuilder db;
  db.number("F", 8);
  db.number("I", 4);
  Served served(db.build());
  ASSERT_EQ(served.doc.open(), ZUVED_OPEN_OK);
  EXPECT_EQ(served.doc.context()->state.recordDataLen, 12);
}

TEST(StreamOpen, NoDataFileGivesMinus5WithFilterInfoFilled) {
  DamagedDatabaseBuilder db = threeFields();
  FakeFileSet files;
  files.add(kDefName, db.definitionFile());  // and no NAME.dbm
  OutputRecorder out;
  DocumentSession doc(files, out, kDefName);
  EXPECT_EQ(doc.open(), ZUVED_OPEN_NO_DATA_FILE);
  expectFilterInfo(doc.info());
  // Tried as named, then by its bare name beside the definition file.
  EXPECT_EQ(files.count(HostOp::Open, "NAME.dbm"), 2u);
  EXPECT_EQ(files.serviceFilesOpen(), 0u);
}

TEST(StreamOpen, NameWithoutFullStopGivesMinus5) {
  Served served(threeFields().build(), "NAMEDBA");
  EXPECT_EQ(served.doc.open(), ZUVED_OPEN_NO_DATA_FILE);
  EXPECT_EQ(served.files.count(HostOp::Open), 0u);
}

TEST(StreamOpen, NameTooLongForFileNameGivesMinus5WithoutOverrun) {
  FakeFileSet files;
  serveDatabase(files, threeFields().build(), kDefName);
  OutputRecorder out;
  const std::string longName = std::string(kFileNameSize, 'n') + ".DBA";
  DocumentSession doc(files, out, kDefName, longName);
  EXPECT_EQ(doc.open(), ZUVED_OPEN_NO_DATA_FILE);
  expectFilterInfo(doc.info());
  EXPECT_EQ(files.count(HostOp::Open), 0u);
}

TEST(StreamOpen, FailedSeekToOffset0GivesMinus3) {
  Served served(threeFields().build());
  served.files.failNth(HostOp::Seek, 1, kDefName);
  EXPECT_EQ(served.doc.open(), ZUVED_OPEN_EMPTY);
  expectFilterInfo(served.doc.info());
}

TEST(StreamOpen, FailedSeekToNameTableGivesMinus2) {
  // The text pool's length word lies beyond the first 2048 bytes, so
  // reaching it is a seek of the host file (the second one of the open).
  DamagedDatabaseBuilder db;
  db.text("A", 4);
  db.appendToNameTable(std::vector<uint8_t>(3000, 'n'));
  Served served(db.build());
  served.files.failNth(HostOp::Seek, 2, kDefName);
  EXPECT_EQ(served.doc.open(), ZUVED_OPEN_NOT_DATAEASE);
  const auto calls = served.files.calls(kDefName);
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(calls.back().injected);
  EXPECT_EQ(calls.back().offset, static_cast<int32_t>(db.layout().lengthWordPos[5]));
}

// L1 is read at 2 + L0 and L2 at 4 + L0 + L1, wherever those lie; the field
// records are still read from offset 40. The word at 38, where a sound file
// keeps L2, is set to 0 so that a reader taking L2 from there would refuse.
struct LeadingCase {
  const char* name;
  uint16_t l0;
  uint16_t l1;
};

void PrintTo(const LeadingCase& c, std::ostream* os) { *os << c.name; }

class LeadingBlocks : public ::testing::TestWithParam<LeadingCase> {};

TEST_P(LeadingBlocks, FieldTableIsReadFrom40) {
  const LeadingCase& c = GetParam();
  DamagedDatabaseBuilder db = threeFields();
  addRecord(db);
  const uint16_t l2 = static_cast<uint16_t>(3 * 16);
  const auto word = [](uint16_t w) {
    return std::vector<uint8_t>{static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)};
  };
  db.lengthWord(2, 0);
  db.patchDefinition(0, word(c.l0));
  db.patchDefinition(2u + c.l0, word(c.l1));
  db.patchDefinition(4u + c.l0 + c.l1, word(l2));
  Served served(db.build());
  ASSERT_EQ(served.doc.open(), ZUVED_OPEN_OK);
  EXPECT_EQ(served.doc.context()->state.fieldCount, 3);
  EXPECT_EQ(served.doc.context()->state.recordDataLen, 12);
  served.doc.section();
  served.doc.read();
  EXPECT_EQ(served.out.summary(),
            "section(2), begin, column('A',11), column('B',0), column('C',11), end, "
            "parameter(2154340,0), value('x'), value(1), value('01/02/03'), "
            "boundary(5,0), boundary(2,0)");
}

INSTANTIATE_TEST_SUITE_P(Definition, LeadingBlocks,
                         ::testing::Values(LeadingCase{"L0is10L1is4", 10, 4},
                                           LeadingCase{"L0is0L1is30", 0, 30},
                                           LeadingCase{"L0is20L1is0", 20, 0},
                                           LeadingCase{"L0is32L1is100", 32, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StreamOpen, RecordDataLenIsSummedIn16Bits) {
  // 258 fields of 255 bytes sum to 65790, which 16 bits hold as 254; the
  // record length is then 254 + 257 / 8 + 3 = 289. All fields share the
  // record's bytes 1 to 255.
  DamagedDatabaseBuilder db;
  constexpr int kFields = 258;
  for (int i = 0; i < kFields; ++i) db.field("F", 1, 255, 255).dataOffset(1);
  std::vector<uint8_t> record(289, 'x');
  record[0] = 0;
  db.rawRecord(record);
  record[1] = 'y';
  db.rawRecord(record);
  Served served(db.build());
  ASSERT_EQ(served.doc.open(), ZUVED_OPEN_OK);
  EXPECT_EQ(served.doc.context()->state.fieldCount, kFields);
  EXPECT_EQ(served.doc.context()->state.recordDataLen, 254);
  served.out.setValueKinds(std::vector<uint16_t>(kFields, ZUVED_VALUE_STRING));
  served.doc.read();
  const auto boundaries = served.out.calls(OutputKind::Boundary);
  ASSERT_EQ(boundaries.size(), 3u);
  EXPECT_EQ(boundaries[0].str(), "boundary(5,0)");
  EXPECT_EQ(boundaries[1].str(), "boundary(5,289)");
  EXPECT_EQ(boundaries[2].str(), "boundary(2,0)");
  const auto records = served.out.records();
  ASSERT_EQ(records[1].size(), static_cast<size_t>(kFields));
  EXPECT_EQ(records[1][kFields - 1].asString(), "y" + std::string(254, 'x'));
}

TEST(StreamOpen, RecordDataLenThatWrapsNegativeYieldsNoRecords) {
  // 129 fields of 255 bytes: 32895, negative in 16 bits.
  DamagedDatabaseBuilder db;
  for (int i = 0; i < 129; ++i) db.field("F", 1, 255, 255).dataOffset(1);
  db.rawRecord(std::vector<uint8_t>(4096, 0));
  Served served(db.build());
  ASSERT_EQ(served.doc.open(), ZUVED_OPEN_OK);
  EXPECT_EQ(served.doc.context()->state.recordDataLen, static_cast<int16_t>(129 * 255));
  const size_t opensBefore = served.files.count(HostOp::Open, "NAME.dbm");
  served.doc.read();
  EXPECT_EQ(served.out.summary(), "boundary(2,0)");
  EXPECT_EQ(served.files.count(HostOp::Open, "NAME.dbm"), opensBefore);
}

}  // namespace
}  // namespace zuved::testing
