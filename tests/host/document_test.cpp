// The host library against the real filter library.
#include <gtest/gtest.h>

#include <fstream>

#include "sample_databases.h"
#include "zuved/host.h"

namespace zuved {
namespace {

// Opens small generated databases, in memory or in a fresh directory, and checks the columns,
// values, positions and errors that Document reports. The filter library is loaded once, on the
// first call, and shared by the tests. Rows flow from a read into a Collected sink, which can also
// end the read early. Later tests cover how a definition file's name leads to its data file, and
// how the filter library itself is located and refused.
std::shared_ptr<const FilterLibrary> filter() {
  static auto lib = FilterLibrary::load(ZUVED_TEST_FILTER);
  return lib;
}

// Keeps every row as text, so that tests can compare after the call.
struct Collected : RowSink {
  // Holds every member of a value whatever its type, so check type before trusting a number. The
  // text is a string of its own and stays good when the next row is read.
  struct Cell {
    Value::Type type;
    int32_t i32;
    double f64;
    float f32;
    std::string text;
  };
  std::vector<std::vector<Cell>> rows;
  std::vector<uint32_t> positions;
  size_t stopAfter = SIZE_MAX;

  // The row is stored before the limit is checked, so the row that reaches it is kept: with
  // stopAfter 2 the second call stores its row and returns false. The limit counts all rows held,
  // also those from earlier reads into the same object.
  bool row(const Row& row) override {
    std::vector<Cell> cells;
    for (const Value& v : row.values)
      cells.push_back({v.type, v.i32, v.f64, v.f32, std::string(v.text)});
    rows.push_back(std::move(cells));
    positions.push_back(row.position);
    return rows.size() < stopAfter;
  }
};

MemoryOpenService inMemory(const maker::DatabaseBuilder& db,
                           const std::string& definition = "DB.DBA") {
  maker::BuiltDatabase built = db.build();
  MemoryOpenService service;
  service.add(definition, built.definition);
  const std::string dataName = dataFileNameFor(definition);
  // A definition name without an extension gives no data name; only the definition is served then.
  if (!dataName.empty()) service.add(dataName, built.data);
  return service;
}

TEST(Document, OpensWithFilterIdentityAndColumns) {
  EXPECT_EQ(filter()->identity().name, "DataEase 4.x");
  EXPECT_EQ(filter()->identity().fileId, 1205u);
  MemoryOpenService db = inMemory(test::allTypes());
  Document doc = Document::open(filter(), db, "DB.DBA");
  EXPECT_STREQ(doc.filterInfo().filterName, "DataEase 4.x");
  const auto& c = doc.columns();
  ASSERT_EQ(c.size(), 14u);
  EXPECT_EQ(c[0].name, "NAME");
  EXPECT_EQ(c[0].kind, ValueKind::String);
  EXPECT_EQ(c[1].kind, ValueKind::Int32);
  EXPECT_EQ(c[4].kind, ValueKind::Float8);
  EXPECT_EQ(c[4].decimals(), 2);
  EXPECT_EQ(c[5].kind, ValueKind::Float4);
  EXPECT_EQ(c[5].decimals(), 3);
  EXPECT_EQ(c[6].kind, ValueKind::Float8);
  EXPECT_EQ(c[6].decimals(), 0);  // integer storage held in 8 bytes
  // An integer column has no decimals to speak of and says -1, which differs from the 0 of a float
  // column without decimals.
  EXPECT_EQ(c[1].decimals(), -1);
  EXPECT_EQ(c[13].name, "COLOR");
}

TEST(Document, DeliversTypedValuesOfEveryForm) {
  MemoryOpenService db = inMemory(test::allTypes());
  Document doc = Document::open(filter(), db, "DB.DBA");
  Collected got;
  const ReadResult r = doc.read(got);
  EXPECT_EQ(r.end, ReadResult::End::EndOfData);
  ASSERT_EQ(r.records, 3u);
  ASSERT_EQ(got.rows.size(), 3u);
  const auto& a = got.rows[0];
  EXPECT_EQ(a[0].text, "Smith");
  EXPECT_EQ(a[1].i32, 5);
  EXPECT_EQ(a[2].i32, -1);
  EXPECT_EQ(a[3].i32, 100000);
  EXPECT_EQ(a[4].type, Value::Type::Float8);
  EXPECT_EQ(a[4].f64, 12.5);
  EXPECT_EQ(a[5].type, Value::Type::Float4);
  EXPECT_EQ(a[5].f32, 0.125f);
  EXPECT_EQ(a[6].f64, 42.0);
  EXPECT_EQ(a[7].text, "(012)-345-6789");
  EXPECT_EQ(a[9].text, "555-1234");
  EXPECT_EQ(a[11].text, "31/12/99");
  EXPECT_EQ(a[12].text, "23:59:59");
  EXPECT_EQ(a[13].text, "Green");
  const auto& empty = got.rows[1];
  EXPECT_EQ(empty[0].type, Value::Type::String);  // an empty text is no null
  EXPECT_EQ(empty[0].text, "");
  for (int i : {1, 2, 3, 11, 12, 13}) EXPECT_EQ(empty[i].type, Value::Type::Null) << i;
  // The filter hands a plain digit string without a digit as null: it is
  // the empty digit string, as a layout's blanks are.
  EXPECT_EQ(empty[10].type, Value::Type::String);
  EXPECT_EQ(empty[10].text, "");
  const auto& neg = got.rows[2];
  EXPECT_EQ(neg[1].i32, -32767);
  EXPECT_EQ(neg[3].i32, -2147483647);
  EXPECT_EQ(neg[4].f64, -3.14159);
  EXPECT_EQ(neg[5].f32, -1.5f);
  // The deleted record between the first and second is stepped over: the
  // scan for the second began at it.
  const uint32_t length = test::allTypes().recordLength();
  EXPECT_EQ(got.positions, (std::vector<uint32_t>{0, length, 3 * length}));
  EXPECT_EQ(r.stopOffset, 4 * length);
}

// An empty text and a digit string without a digit are null when asked;
// a digit string that holds some digits, and every other role, are not.
TEST(Document, EmptyAsNullMakesEmptyTextsAndBlankDigitStringsNull) {
  MemoryOpenService db = inMemory(test::allTypes());
  OpenOptions options;
  options.emptyAsNull = true;
  Document doc = Document::open(filter(), db, "DB.DBA", options);
  // Saved before the first read, which runs to the end of the data; the second read below needs it
  // to start over.
  const ZuvedPosition start = doc.position();
  Collected got;
  doc.read(got);
  ASSERT_EQ(got.rows.size(), 3u);
  const auto& empty = got.rows[1];
  // Fields 0 and 7 to 9 are null because of the option; field 10 is null either way.
  for (int i : {0, 7, 8, 9, 10}) EXPECT_EQ(empty[i].type, Value::Type::Null) << i;
  EXPECT_EQ(empty[4].type, Value::Type::Float8);  // a zero is a number
  EXPECT_EQ(got.rows[0][0].text, "Smith");
  const auto& partial = got.rows[2];
  EXPECT_EQ(partial[7].type, Value::Type::String);  // "98" in its layout
  EXPECT_EQ(partial[9].text.substr(0, 2), "12");
  EXPECT_EQ(partial[11].text, "01/02/03");
  // Asked for from the next read on, and back.
  doc.setEmptyAsNull(false);
  doc.setPosition(start);
  Collected again;
  doc.read(again);
  ASSERT_EQ(again.rows.size(), 3u);
  EXPECT_EQ(again.rows[1][0].type, Value::Type::String);
  EXPECT_EQ(again.rows[1][7].type, Value::Type::String);
}

// Strings of one record are kept together; a record whose texts outgrow
// that room (digit masks make a short field a long text) moves them while
// it is read, and every value still arrives whole.
TEST(Document, LongTextsOfOneRecordAllArriveWhole) {
  // The mask is 242 characters long but has only two digit places, so 30 fields of two digits each
  // become 30 * 242 = 7260 characters of text in one record.
  const std::string mask = std::string(120, '-') + "0" + std::string(120, '-') + "0";
  maker::DatabaseBuilder wide;
  std::vector<maker::Cell> cells;
  for (int i = 0; i < 30; ++i) {
    wide.mask("M" + std::to_string(i), mask);
    // 10 to 39, always two digits, one for each 0 in the mask, and different in every field so
    // that a mixed-up text shows.
    cells.push_back(std::to_string(10 + i));
  }
  wide.row(cells);
  wide.endRecord();
  MemoryOpenService db = inMemory(wide);
  Document doc = Document::open(filter(), db, "DB.DBA");
  Collected c;
  doc.read(c);
  ASSERT_EQ(c.rows.size(), 1u);
  for (int i = 0; i < 30; ++i) {
    const std::string digits = std::to_string(10 + i);
    EXPECT_EQ(c.rows[0][i].text,
              std::string(120, '-') + digits[0] + std::string(120, '-') + digits[1])
        << i;
  }
}

TEST(Document, DamagedRecordIsReportedAtItsOffsetNotAsTheEnd) {
  MemoryOpenService db = inMemory(test::damagedSecondRecord());
  Document doc = Document::open(filter(), db, "DB.DBA");
  const uint32_t length = test::damagedSecondRecord().recordLength();
  Collected got;
  const ReadResult r = doc.read(got);
  EXPECT_EQ(r.end, ReadResult::End::Damaged);
  EXPECT_EQ(r.records, 1u);
  EXPECT_EQ(r.recordCount, 1u);
  // The offset is the start of the damaged second record, one record length in, not the place
  // behind it.
  EXPECT_EQ(r.stopOffset, length);
  EXPECT_EQ(r.damagedValues, 1u);
  ASSERT_EQ(got.rows.size(), 1u);  // the damaged record's value went nowhere
  // The record after it can still be had.
  const ReadResult next = doc.readAt(2 * length, got);
  EXPECT_EQ(next.records, 1u);
  ASSERT_EQ(got.rows.size(), 2u);
  EXPECT_EQ(got.rows[1][0].text, "third");
}

TEST(Document, SinkStopsAndPositionWordsRestart) {
  MemoryOpenService db = inMemory(test::numbered(5));
  Document doc = Document::open(filter(), db, "DB.DBA");
  Collected got;
  got.stopAfter = 2;
  EXPECT_EQ(doc.read(got).end, ReadResult::End::Stopped);
  const ZuvedPosition saved = doc.position();
  EXPECT_EQ(saved.recordCount, 2u);
  // Two rows are already held, so the old limit would stop the next read after a single row.
  got.stopAfter = SIZE_MAX;
  EXPECT_EQ(doc.read(got).records, 3u);
  ASSERT_EQ(got.rows.size(), 5u);
  EXPECT_EQ(got.rows[2][0].text, "R2");
  doc.setPosition(saved);
  // The records of a result count one read only: 3 here, for R2 to R4 once more, stored from index
  // 5 on. The count in the position is restored with it and ends at 2 + 3 = 5, not at 8.
  EXPECT_EQ(doc.read(got).records, 3u);
  EXPECT_EQ(got.rows[5][0].text, "R2");
  EXPECT_EQ(doc.position().recordCount, 5u);
}

TEST(Document, LongDefinitionNamesStillFindTheirDataFile) {
  const auto dir = test::freshDirectory("long-name");
  const std::string name = "A_RATHER_LONG_DATABASE_NAME.DBA";
  // The data file's name differs from the definition's in case as well, and the path reported must
  // be the spelling found on disk.
  test::numbered(3).writeTo(dir, name, "A_Rather_Long_Database_Name.DBM");
  Document doc = Document::open(filter(), dir / name);
  Collected got;
  EXPECT_EQ(doc.read(got).records, 3u);
  EXPECT_EQ(doc.dataPath(), (dir / "A_Rather_Long_Database_Name.DBM").string());
}

TEST(Document, NamesHoldingAColonOrABackslashFindTheirDataFile) {
  const auto dir = test::freshDirectory("separator-names");
  // A decoy by the cut name: it must not be taken for the data file.
  test::numbered(1, "decoy").writeTo(dir, "decoy.DBA", ".dbm");
  // The last name holds pattern characters and a UTF-8 letter, which must be matched as plain
  // characters of a file name.
  for (const std::string name : {"x:.DBA", "x\\y.DBA", "a:b\\C.DBA", "[*?] \xc3\xbc.DBA"}) {
    const std::string data = dataFileNameFor(name);
    test::numbered(3).writeTo(dir, name, data);
    Document doc = Document::open(filter(), dir / name);
    Collected got;
    EXPECT_EQ(doc.read(got).records, 3u) << name;
    EXPECT_EQ(doc.dataPath(), (dir / data).string());
  }
  // Without its own data file, the name is missing, not the decoy's.
  test::numbered(1).writeTo(dir, "y\\.DBA", "elsewhere.dbm");
  EXPECT_THROW(Document::open(filter(), dir / "y\\.DBA"), Error);
}

TEST(Document, NamesInMemoryResolveInTheirDirectoryAsOnDisk) {
  const maker::BuiltDatabase three = test::numbered(3).build();
  const maker::BuiltDatabase one = test::numbered(1).build();
  MemoryOpenService db;
  db.add("a/S.DBA", three.definition);
  db.add("a/S.dbm", three.data);
  db.add("b/T.DBA", one.definition);
  db.add("b/t.DBM", one.data);  // found ignoring case, in its directory
  db.add("c/U.DBA", one.definition);
  db.add("U.dbm", one.data);    // another directory's: not U's
  db.add("C/U.dbm", one.data);  // a directory differs by its case
  db.add("a/b/S.DBA", three.definition);
  // Would match only if the colon were taken for a directory separator.
  db.add("a/b:S.dbm", one.data);  // the deeper S.DBA's data is not here
  Collected got;
  Document s = Document::open(filter(), db, "a/S.DBA");
  EXPECT_EQ(s.read(got).records, 3u);
  EXPECT_EQ(s.dataPath(), "a/S.dbm");
  Document t = Document::open(filter(), db, "b/T.DBA");
  EXPECT_EQ(t.dataPath(), "b/t.DBM");
  for (const char* name : {"c/U.DBA", "a/b/S.DBA"}) {
    try {
      Document::open(filter(), db, name);
      // Reached only when the open did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << name << " opened";
    } catch (const Error& err) {
      EXPECT_EQ(err.code(), ErrorCode::NoDataFile) << name;
    }
  }
}

TEST(Document, OpenErrorsNameTheFileAndWhatIsWrong) {
  const auto dir = test::freshDirectory("errors");
  std::ofstream(dir / "EMPTY.DBA").close();
  // With a data file in place, the refusal can only be about the empty definition.
  std::ofstream(dir / "EMPTY.dbm").close();
  test::refusedFieldType().writeTo(dir, "BAD.DBA");
  test::numbered(1).writeTo(dir, "ALONE.DBA");
  // writeTo has made both files; removing the data file leaves a sound definition alone, so the
  // open gets as far as looking for it.
  std::filesystem::remove(dir / "ALONE.dbm");
  // A data file does lie beside it, but without an extension on the definition no name for it can
  // be derived.
  test::numbered(1).writeTo(dir, "NOEXT", "NOEXT.dbm");

  struct Case {
    const char* file;
    ErrorCode code;
    const char* words;
  } cases[] = {
      // A refused definition file is named with the first reason found in it.
      {"EMPTY.DBA", ErrorCode::DefinitionEmpty, "the definition file is empty"},
      {"BAD.DBA", ErrorCode::NotDataEase, "field 2 \"N\" has type 9 (0x09)"},
      {"ALONE.DBA", ErrorCode::NoDataFile, "looked for ALONE.dbm"},
      {"NOEXT", ErrorCode::NoDataFile, "no extension"},
      {"MISSING.DBA", ErrorCode::CannotOpenFile, "No such file"},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.file).string();
    try {
      Document::open(filter(), path);
      ADD_FAILURE() << c.file << " opened";
    } catch (const Error& err) {
      EXPECT_EQ(err.code(), c.code) << c.file;
      // The error carries the definition's path even when the data file is what is missing.
      EXPECT_EQ(err.path(), path);
      EXPECT_NE(std::string(err.what()).find(path), std::string::npos) << err.what();
      EXPECT_NE(std::string(err.what()).find(c.words), std::string::npos) << err.what();
    }
  }
}

TEST(FilterLibrary, RefusesWhatIsNotTheFilter) {
  try {
    FilterLibrary::load("/nonexistent/libzuved_oza.so");
    ADD_FAILURE();
  } catch (const Error& err) {
    EXPECT_EQ(err.code(), ErrorCode::FilterNotLoadable);
  }
  try {
    // A real library that does load, so the refusal has to come from a look at what it offers, and
    // with a different code than a file that cannot be loaded.
    FilterLibrary::load("libm.so.6");
    ADD_FAILURE();
  } catch (const Error& err) {
    EXPECT_EQ(err.code(), ErrorCode::NotTheFilter);
  }
}

TEST(FilterLibrary, LocatePrefersTheOptionThenTheEnvironment) {
  EXPECT_EQ(FilterLibrary::locate(std::string("/x/lib.so")), "/x/lib.so");
  ::setenv("ZUVED_FILTER", "/from/env.so", 1);
  EXPECT_EQ(FilterLibrary::locate(std::nullopt), "/from/env.so");
  // Both are set now, and the option wins.
  EXPECT_EQ(FilterLibrary::locate(std::string("/x/lib.so")), "/x/lib.so");
  ::unsetenv("ZUVED_FILTER");
  // The variable is gone again, so its old value must not have been remembered; where the search
  // ends instead is left open.
  EXPECT_NE(FilterLibrary::locate(std::nullopt), "/from/env.so");
}

}  // namespace
}  // namespace zuved
