// The lenient open: field classes the filter refuses cleared in the bytes
// served to it, the data file still found on disk, and nothing else let
// through.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "sample_databases.h"
#include "zuved/host.h"
#include "zuved/lenient_open.h"

namespace zuved {
namespace {

std::shared_ptr<const FilterLibrary> filter() {
  static auto lib = FilterLibrary::load(ZUVED_TEST_FILTER);
  return lib;
}

// Every row as the text of its values, nulls as "<null>".
struct Rows : RowSink {
  std::vector<std::string> rows;
  bool row(const Row& row) override {
    std::string line;
    for (const Value& v : row.values) {
      switch (v.type) {
        case Value::Type::Null: line += "<null>"; break;
        case Value::Type::Int32: line += std::to_string(v.i32); break;
        case Value::Type::Int64: line += std::to_string(v.i64); break;
        case Value::Type::Float4: line += std::to_string(v.f32); break;
        case Value::Type::Float8: line += std::to_string(v.f64); break;
        case Value::Type::String: line += v.text; break;
      }
      line += '|';
    }
    rows.push_back(line);
    return true;
  }
};

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

OpenOptions lenient() {
  OpenOptions options;
  options.lenient = true;
  return options;
}

std::string refusalOf(const std::filesystem::path& path, const OpenOptions& options = {}) {
  try {
    Document::open(filter(), path, options);
  } catch (const Error& err) {
    EXPECT_EQ(err.code(), ErrorCode::NotDataEase) << err.what();
    return err.what();
  }
  ADD_FAILURE() << path << " opened";
  return "";
}

TEST(ClearRefusedFieldClasses, ClearsOnlyTheClassesTheFilterRefuses) {
  struct Case {
    std::vector<uint8_t> classes;  // one field each
    uint32_t cleared;
    const char* named;  // in the warning
  } cases[] = {
      {{0, 4, 3}, 0, ""},
      {{128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 0},
       11,
       "11 fields carry field classes 128 to 138, which the filter refuses"},
      {{5, 130, 7, 129, 128, 130, 2}, 6, "6 fields carry field classes 5, 7, 128 to 130,"},
      {{200, 201}, 2, "field classes 200, 201,"},
      {{9}, 1, "1 field carries field class 9, which the filter refuses (it reads 0 to 4); it was"},
  };
  for (const Case& c : cases) {
    maker::DatabaseBuilder db;
    for (size_t i = 0; i < c.classes.size(); ++i)
      db.text("F" + std::to_string(i), 2).fieldClass(c.classes[i]);
    std::vector<uint8_t> bytes = db.build().definition;
    const ClearedFieldClasses cleared = clearRefusedFieldClasses(bytes);
    EXPECT_EQ(cleared.fields, c.cleared);
    for (size_t i = 0; i < c.classes.size(); ++i) {
      const uint8_t now =
          bytes[format::fieldRecordPos(static_cast<uint32_t>(i)) + format::kFieldClassAt];
      EXPECT_EQ(now, c.classes[i] <= 4 ? c.classes[i] : 0) << i;
    }
    const std::string warning = lenientWarning("DB.DBA", cleared);
    if (c.cleared == 0) {
      EXPECT_EQ(warning, "");
    } else {
      EXPECT_EQ(warning.rfind("DB.DBA: read leniently: ", 0), 0u) << warning;
      EXPECT_NE(warning.find(c.named), std::string::npos) << warning;
      EXPECT_NE(warning.find("(the file on disk is unchanged)"), std::string::npos) << warning;
    }
  }
}

// A definition file cut inside its field table: the records present are
// cleared, and nothing is read or written past the end.
TEST(ClearRefusedFieldClasses, StopsAtTheEndOfTheFile) {
  maker::DatabaseBuilder db;
  db.text("A", 2).fieldClass(130);
  db.text("B", 2).fieldClass(131);
  std::vector<uint8_t> bytes = db.build().definition;
  bytes.resize(format::fieldRecordPos(1) + 10);  // the second record cut short
  EXPECT_EQ(clearRefusedFieldClasses(bytes).fields, 1u);
  bytes.resize(20);  // before L2
  EXPECT_EQ(clearRefusedFieldClasses(bytes).fields, 0u);
}

TEST(LenientOpen, ReadsWhatTheStrictOpenRefusesAndLeavesTheFileAsItWas) {
  const auto dir = test::freshDirectory("lenient-open");
  test::allTypes().writeTo(dir, "SOUND.DBA");
  test::refusedFieldClasses(test::allTypes()).writeTo(dir, "CLASSES.DBA");
  const std::string before = fileBytes(dir / "CLASSES.DBA");

  const std::string refusal = refusalOf(dir / "CLASSES.DBA");
  EXPECT_NE(refusal.find("has field class 128 (0x80)"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find(" (zuved check explains; --lenient reads it anyway)"), std::string::npos)
      << refusal;

  Document sound = Document::open(filter(), dir / "SOUND.DBA");
  Document read = Document::open(filter(), dir / "CLASSES.DBA", lenient());
  EXPECT_EQ(read.columns(), sound.columns());
  EXPECT_EQ(read.clearedFieldClasses().fields, 14u);
  EXPECT_EQ(read.clearedFieldClasses().classes,
            (std::vector<uint8_t>{128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138}));
  EXPECT_FALSE(sound.clearedFieldClasses().any());
  // The data file is the one on disk beside it.
  EXPECT_EQ(read.dataPath(), (dir / "CLASSES.dbm").string());
  Rows soundRows, readRows;
  sound.read(soundRows);
  const ReadResult result = read.read(readRows);
  EXPECT_EQ(readRows.rows, soundRows.rows);
  EXPECT_EQ(readRows.rows.size(), 3u);
  EXPECT_EQ(result.reason, ReadResult::Reason::EndMark);
  // The facts are those of the bytes served.
  ASSERT_TRUE(read.hasFieldFacts());
  EXPECT_EQ(read.definition().openResult, 0);
  EXPECT_EQ(fileBytes(dir / "CLASSES.DBA"), before);

  // A lenient open of a sound file changes nothing.
  EXPECT_FALSE(Document::open(filter(), dir / "SOUND.DBA", lenient()).clearedFieldClasses().any());
}

// The refusal says --lenient reads the file only where a lenient open
// does: any other reason, alone or beside the classes, still refuses.
TEST(LenientOpen, OtherReasonsStillRefuse) {
  const auto dir = test::freshDirectory("lenient-refusals");
  test::refusedFieldClasses(test::refusedFieldType()).writeTo(dir, "TYPE.DBA");
  test::refusedFieldType().writeTo(dir, "ONLYTYPE.DBA");
  test::refusedFieldClasses(test::numbered(2)).writeTo(dir, "ALONE.DBA");
  std::filesystem::remove(dir / "ALONE.dbm");

  for (const char* file : {"TYPE.DBA", "ONLYTYPE.DBA"}) {
    const std::string strict = refusalOf(dir / file);
    EXPECT_EQ(strict.find("--lenient"), std::string::npos) << strict;
    const std::string lenientRefusal = refusalOf(dir / file, lenient());
    // The reason found in the bytes served: the type, not the class.
    EXPECT_NE(lenientRefusal.find("has type 9 (0x09)"), std::string::npos) << lenientRefusal;
  }
  // Without its data file the lenient open fails as well, so the strict
  // refusal does not promise it.
  const std::string alone = refusalOf(dir / "ALONE.DBA");
  EXPECT_NE(alone.find("has field class 128"), std::string::npos) << alone;
  EXPECT_EQ(alone.find("--lenient"), std::string::npos) << alone;
  try {
    Document::open(filter(), dir / "ALONE.DBA", lenient());
    ADD_FAILURE();
  } catch (const Error& err) {
    EXPECT_EQ(err.code(), ErrorCode::NoDataFile);
  }
}

TEST(LenientOpen, InMemoryTooWithTheCallersNameForIt) {
  const maker::BuiltDatabase built = test::refusedFieldClasses(test::numbered(3)).build();
  MemoryOpenService db;
  db.add("DB.DBA", built.definition);
  db.add("DB.dbm", built.data);
  OpenOptions python;
  python.lenientName = "lenient=True";
  try {
    Document::open(filter(), db, "DB.DBA", python);
    ADD_FAILURE();
  } catch (const Error& err) {
    EXPECT_NE(std::string(err.what()).find("; lenient=True reads it anyway)"), std::string::npos)
        << err.what();
  }
  python.lenient = true;
  Document doc = Document::open(filter(), db, "DB.DBA", python);
  EXPECT_EQ(doc.clearedFieldClasses().fields, 2u);
  Rows rows;
  doc.read(rows);
  EXPECT_EQ(rows.rows, (std::vector<std::string>{"R0|0|", "R1|1|", "R2|2|"}));
  EXPECT_EQ(*db.find("DB.DBA"), built.definition);
}

}  // namespace
}  // namespace zuved
