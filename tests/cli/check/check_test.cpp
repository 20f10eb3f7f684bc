// zuved check over databases made by the maker: each kind of damage gives
// its finding, and the library's view agrees with the check's own count on
// sound databases of every shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "check_support.h"
#include "damaged_database_builder.h"
#include "sample_databases.h"
#include "zuved/examine/code_page_hint.h"
#include "zuved/examine/database_files.h"
#include "zuved/examine/definition_facts.h"
#include "zuved/examine/refusal_reason.h"

namespace zuved::test {
namespace {

using maker::Cell;
using testing::DamagedDatabaseBuilder;

// Most damage cases start from this sound definition of a text of 8 bytes and an integer of 2. It
// returns a fresh builder on each call, so damage done in one case cannot reach the next. No rows
// are added; a case that needs data adds its own.
DamagedDatabaseBuilder twoFields() {
  DamagedDatabaseBuilder db;
  db.text("NAME", 8);
  db.number("QTY", 2);
  return db;
}

// One way to damage a database and the finding it must give. The builder is made by a function
// rather than stored, so it is built when the loop reaches its case.
struct DamageCase {
  const char* what;
  std::function<DamagedDatabaseBuilder()> make;
  const char* key;
  // Left out by cases whose file still opens but is wrong. The others name "refused" when the
  // definition cannot be opened at all, or "note" when the finding leaves the verdict sound.
  const char* severity = "problem";
};

TEST(Check, EachDamageGivesItsFinding) {
  const DamageCase cases[] = {
      {"field class 129",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         // The builder counts fields from 0, while findings and messages count from 1, so
         // `fieldAt(1)` is QTY, reported as field 2.
         db.fieldAt(1).fieldClass(129);
         return db;
       },
       "field-class-refused", "refused"},
      {"type 9", [] { return refusedFieldType(); }, "field-type-refused", "refused"},
      {"empty definition",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         db.truncateDefinition(0);
         return db;
       },
       "definition-empty", "refused"},
      {"cut inside L2",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         // The cut falls in the middle of a two-byte word, so one of its bytes is still there. A
         // reader that only checks whether the word's first byte exists would go on with half a
         // length.
         db.truncateDefinition(39);
         return db;
       },
       "length-word-missing", "refused"},
      {"cut inside the field table",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         db.truncateDefinition(60);
         return db;
       },
       "field-table-cut", "refused"},
      {"L2 below one record",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         // A field record takes 16 bytes, so a table of 8 cannot hold even one.
         db.lengthWord(2, 8);
         return db;
       },
       "field-table-empty", "refused"},
      {"huge L2",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         // 0xFFF0 is 65520, a multiple of 16, so the remainder check has nothing to say about it.
         // The key expected is the one given for a length of 8.
         db.lengthWord(2, 0xFFF0);
         return db;
       },
       "field-table-empty", "refused"},
      {"L2 not a multiple of 16",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         // 33 is two records of 16 bytes and one byte over. Both fields can still be read, so this
         // is a problem and not a refusal, unlike the lengths 8 and 0xFFF0.
         db.lengthWord(2, 33);
         return db;
       },
       "field-table-length-not-multiple"},
      {"leading blocks of 30 and 2 bytes",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         db.leadingBlock(0, maker::Bytes(30, 0));
         return db;
       },
       "leading-blocks-size"},
      {"text pool longer than the file",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         db.lengthWord(5, 1000);
         return db;
       },
       "table-outside-file"},
      {"name outside the name table",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         // NAME and QTY with their zero bytes take 9 bytes of the name table, so offset 12 lies
         // beyond it. The key must differ from that of the next case, where offset 5000 is beyond
         // the whole file.
         db.fieldAt(1).nameOffset(12);
         db.appendToDefinition(std::vector<uint8_t>{'X', 0});
         return db;
       },
       "name-outside-table"},
      {"name past the end of the file",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         db.fieldAt(0).nameOffset(5000);
         return db;
       },
       "name-outside-file"},
      {"empty name",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         // The appended name is a lone zero byte, and the offset returned by the append points the
         // field at it. The name is thus inside the table and well ended, but has no characters.
         db.fieldAt(1).nameOffset(db.appendToNameTable(std::vector<uint8_t>{0}));
         return db;
       },
       "name-empty"},
      {"repeated name",
       [] {
         DamagedDatabaseBuilder db;
         db.text("NAME", 4);
         db.text("NAME", 4);
         return db;
       },
       "name-repeated"},
      {"name of 45 characters",
       [] {
         DamagedDatabaseBuilder db;
         db.text(std::string(45, 'N'), 4);
         return db;
       },
       "name-too-long", "note"},
      {"choice entry past the table",
       [] {
         DamagedDatabaseBuilder db;
         db.choice("C", {"Red", "Green"});
         // The one list has entry 0, so entry 1 is just past the table. The 16 bytes appended next
         // give the reader something to find there, which keeps this apart from entry 200, where
         // the file has already ended.
         db.fieldAt(0).format(1);
         db.appendToDefinition(std::vector<uint8_t>(16, 1));
         return db;
       },
       "choice-entry-outside-table"},
      {"choice entry past the file",
       [] {
         DamagedDatabaseBuilder db;
         db.choice("C", {"Red"});
         db.fieldAt(0).format(200);
         return db;
       },
       "choice-entry-outside-file"},
      {"choice list outside the file",
       [] {
         DamagedDatabaseBuilder db;
         db.choice("C", db.choiceEntry(DamagedDatabaseBuilder::choiceEntryFor(0x7000)));
         return db;
       },
       "choice-list-outside-file"},
      {"choice list cut by the end of the file",
       [] {
         DamagedDatabaseBuilder db;
         db.choice("C", {"Red", "Green", "Blue"});
         db.truncateDefinition(db.definitionFile().size() - 3);
         return db;
       },
       "choice-list-outside-file"},
      {"choice list in the name table",
       [] {
         DamagedDatabaseBuilder db;
         // The cast turns -4 into 65532, the same 16 bits, which stand for a place before the
         // start of the text pool. The list is therefore inside the file but in the wrong table,
         // and must not be reported as outside the file.
         db.choice("C", db.choiceEntry(
                            DamagedDatabaseBuilder::choiceEntryFor(static_cast<uint16_t>(-4))));
         return db;
       },
       "choice-list-outside-pool"},
      {"mask past the end of the file",
       [] {
         DamagedDatabaseBuilder db;
         db.mask("TEL", "000-0000").maskOffset(4000);
         return db;
       },
       "mask-outside-file"},
      {"mask after the text pool",
       [] {
         DamagedDatabaseBuilder db;
         // The mask "000-0000" takes 9 bytes with its zero byte, so offset 12 is past the pool.
         // The bytes appended below look like a mask, so only the check against the pool's bounds
         // can tell that it is misplaced.
         db.mask("TEL", "000-0000").maskOffset(12);
         db.appendToDefinition(std::vector<uint8_t>{'0', '0', '0', '-', '0', 0});
         return db;
       },
       "mask-outside-pool"},
      {"field past the record",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         db.fieldAt(1).dataOffset(40);
         return db;
       },
       "field-outside-record"},
      {"fields that overlap",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         // Offset 5 falls among the eight bytes of NAME, which come right after the status byte.
         // The record is still long enough for both fields, so the overlap is the only damage.
         db.fieldAt(1).dataOffset(5);
         return db;
       },
       "fields-overlap"},
      {"field over the status byte",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         // Offset 0 is where each record keeps its status byte, so a field there would share the
         // byte that tells live records from deleted ones.
         db.fieldAt(0).dataOffset(0);
         return db;
       },
       "field-overlaps-status-byte"},
      {"date shown 10 wide",
       [] {
         DamagedDatabaseBuilder db;
         db.date("D").displayLen(10);
         db.row({"311299"});
         return db;
       },
       "date-time-display-length"},
      {"integer of 3 bytes",
       [] {
         DamagedDatabaseBuilder db;
         db.number("N", 4).dataLen(3);
         return db;
       },
       "number-width-unreadable"},
      {"fields longer than 32767 bytes together",
       [] {
         DamagedDatabaseBuilder db;
         // 130 fields of 255 bytes make 33150, more than the 32767 that a signed 16-bit length can
         // hold. 128 fields, with 32640, would still fit.
         for (int i = 0; i < 130; ++i) db.text("T" + std::to_string(i), 255);
         return db;
       },
       "record-data-length-wraps"},
      {"records longer than the window",
       [] {
         DamagedDatabaseBuilder db;
         // Nine texts of 255 bytes make 2295 bytes of data, far below the 32767 of the case above.
         // Here it is the record's length against the reader's window that matters, not the width
         // of a length word.
         for (int i = 0; i < 9; ++i) db.text("T" + std::to_string(i), 255);
         db.row({"a"});
         return db;
       },
       "record-longer-than-window"},
      {"last record cut short",
       [] {
         DamagedDatabaseBuilder db = numbered(3);
         db.truncateData(db.dataSize() - 2);
         return db;
       },
       "data-cut-record"},
      {"live records after the end mark",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         db.row({"a", 1});
         db.endRecord();
         db.row({"b", 2});
         return db;
       },
       "live-after-end-mark"},
      {"status byte 2",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         // Status 2 still counts as live, so the row is delivered as usual. The finding only
         // remarks on the value, and the verdict stays sound.
         db.row({"a", 1}, 2);
         return db;
       },
       "status-unusual-live", "note"},
      {"a float of data length 0",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         db.floating("COMPUTED").dataLen(0);
         // The row needs a cell for each field, so the field of length 0 gets one with no bytes.
         db.row({"a", 1, Cell::bytes({})});
         return db;
       },
       "field-zero-length", "note"},
      {"damaged second record", [] { return damagedSecondRecord(); }, "library-disagrees"},
  };
  // Other findings may come with the expected one, since one damaged offset can break several
  // rules. A finding with the expected key must have the expected severity each time it occurs,
  // and the verdict is "sound" only for notes: a refusal and a problem both give "problems".
  for (const DamageCase& c : cases) {
    const Checked r = checkBuilt(c.make());
    bool found = false;
    for (const auto& f : r.json["findings"])
      if (f["key"] == c.key) {
        found = true;
        EXPECT_EQ(f["severity"], c.severity) << c.what;
      }
    EXPECT_TRUE(found) << c.what << ": " << r.json["findings"].dump();
    EXPECT_EQ(r.json["verdict"], std::string(c.severity) == "note" ? "sound" : "problems")
        << c.what;
  }
  // Without its data file a sound definition is still examined, and the missing file becomes a
  // finding instead of ending the check. The library's open result for it is -5, against -2 for a
  // refused definition.
  const Checked alone = checkBuilt(twoFields(), false);
  EXPECT_TRUE(alone.keys.count("data-file-missing"));
  EXPECT_EQ(alone.json["library"]["openResult"], -5);
}

// Two fields are bad in different ways: field 2 by its type, field 3 by its class. The refusal
// text names field 2 alone, as the library stops there, while the findings list both. Mending
// field 2 then brings the reason for field 3 forward.
TEST(Check, RefusalNamesTheFirstReasonInTheLibrarysOrder) {
  DamagedDatabaseBuilder db;
  db.text("NAME", 8);
  db.number("QTY", 2).type(12);
  db.choice("Status", {"Active"}).fieldClass(129);
  const Checked r = checkBuilt(db);
  EXPECT_EQ(r.report.definition.openResult, -2);
  EXPECT_EQ(r.report.definition.refusal,
            "field 2 \"QTY\" has type 12 (0x0C); this reader reads types 0 to 8");
  // Both refused records are reported, with their numbers.
  int refused = 0;
  // The key "library-refused" stands for a refusal that the check cannot explain. It is kept out
  // of the count, so that the two counted are reasons the check found for itself.
  for (const auto& f : r.json["findings"])
    if (f["severity"] == "refused" && f["key"] != "library-refused") {
      ++refused;
      EXPECT_TRUE(f["field"] == 2 || f["field"] == 3) << f.dump();
    }
  EXPECT_EQ(refused, 2);
  EXPECT_FALSE(r.report.library.opened);
  EXPECT_EQ(r.report.library.errorCode, "not-dataease");
  EXPECT_EQ(r.json["library"]["openResult"], -2);
  EXPECT_EQ(r.report.library.error, "T.DBA: " + r.report.definition.refusal);
  EXPECT_FALSE(r.keys.count("library-refused"));  // the check found the reason itself

  // With type 3 in place of 12 nothing is wrong with field 2, so the same builder now fails at
  // field 3. This shows that the class was refused all along and only hidden behind the earlier
  // reason.
  db.fieldAt(1).type(3);
  EXPECT_EQ(
      checkBuilt(db).report.definition.refusal,
      "field 3 \"Status\" has field class 129 (0x81); this reader reads field classes 0 to 4");
}

// The library's open replayed as --lenient makes it, for a file refused for
// its field classes; not tried for any other.
TEST(Check, SaysWhetherTheLenientOpenReadsAFileRefusedForItsFieldClasses) {
  // `lenientOpenResult` is a JSON value so that it can be null, which means the lenient open was
  // not tried. That differs from 0, which means it was tried and succeeded. Only a file refused
  // for its classes gets a number here: 0, -2 for the type that remains, or -5 for no data file.
  struct Case {
    const char* what;
    std::function<DamagedDatabaseBuilder()> make;
    bool withData;
    nlohmann::json lenientOpenResult;
    const char* lenientError;
  } cases[] = {
      {"classes only", [] { return refusedFieldClasses(twoFields()); }, true, 0, nullptr},
      {"classes and a type",
       [] {
         DamagedDatabaseBuilder db = refusedFieldClasses(twoFields());
         db.fieldAt(1).type(12);
         return db;
       },
       true, -2, "T.DBA: field 2 \"QTY\" has type 12 (0x0C)"},
      {"classes, no data file", [] { return refusedFieldClasses(twoFields()); }, false, -5,
       "T.DBA: no data file beside it"},
      {"a type only", [] { return refusedFieldType(); }, true, nullptr, nullptr},
      {"sound", [] { return twoFields(); }, true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const Checked r = checkBuilt(c.make(), c.withData);
    const auto& library = r.json["library"];
    EXPECT_EQ(library["lenientOpenResult"], c.lenientOpenResult) << c.what;
    // A null error is expected both when the lenient open succeeds and when it is not tried.
    // Otherwise only the start of the message is compared: `rfind` with position 0 can match
    // nowhere but at the front, so whatever follows the given text is free.
    if (c.lenientError == nullptr)
      EXPECT_TRUE(library["lenientError"].is_null()) << c.what;
    else
      EXPECT_EQ(library["lenientError"].get<std::string>().rfind(c.lenientError, 0), 0u)
          << c.what << ": " << library["lenientError"];
  }
  EXPECT_EQ(checkBuilt(refusedFieldClasses(twoFields())).report.library.lenientClearedFields, 2u);
}

// `refusalMessage` is called directly, as if the filter had refused the file. Given a sound file
// it has no reason to offer and must say so instead of inventing one; given a field class of 7 it
// names the field.
TEST(Check, RefusalWithoutAReasonSaysSo) {
  const std::filesystem::path dir = freshDirectory("check-no-reason");
  numbered(2).writeTo(dir, "SOUND.DBA");
  DamagedDatabaseBuilder refused = twoFields();
  refused.fieldAt(0).fieldClass(7);
  refused.writeTo(dir, "BAD.DBA");
  const CodePage names = CodePage::load("cp437");
  const std::string sound = (dir / "SOUND.DBA").string(), bad = (dir / "BAD.DBA").string();
  // Reads the start of the file as the check does and passes on the file's full size beside the
  // bytes, since the two may differ for a long file. `EXPECT_TRUE` is used because GoogleTest's
  // `ASSERT_` macros return nothing and so cannot stand in a lambda that returns a string.
  auto refusal = [&](const std::string& path) {
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    std::string error;
    EXPECT_TRUE(examine::readFilePrefix(path, examine::kDefinitionReadLimit, bytes, size, error));
    return examine::refusalMessage(path, bytes, size, names);
  };
  EXPECT_EQ(refusal(sound),
            sound +
                ": the filter refused the definition file, and zuved check finds no reason for it "
                "in the file");
  EXPECT_EQ(
      refusal(bad),
      bad + ": field 1 \"NAME\" has field class 7 (0x07); this reader reads field classes 0 to 4");
}

TEST(Check, SoundDatabasesOfEveryShapeAgreeWithTheLibrary) {
  struct Shape {
    const char* what;
    std::function<DamagedDatabaseBuilder()> make;
    // 0 means that no number is set here, and only the agreement of the two counts is tested. It
    // serves both the sample with every type and the table without records.
    uint64_t live;
  } shapes[] = {
      {"plain records", [] { return numbered(5); }, 5},
      {"every type, deleted and end records", [] { return allTypes(); }, 0},
      {"deleted records first and last",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         db.deletedRow({"x", 1});
         db.row({"a", 1});
         db.deletedRow({"y", 2}, 15);
         return db;
       },
       1},
      {"end mark, then more records",
       [] {
         DamagedDatabaseBuilder db = twoFields();
         db.row({"a", 1});
         // Status 14 is live although it is not 0, so a and b make the two expected. The record c
         // after the end mark is live by its status but is not delivered.
         db.row({"b", 2}, 14);
         db.endRecord(255);
         db.row({"c", 3});
         db.deletedRow({"d", 4});
         return db;
       },
       2},
      {"trailing bytes after the last record",
       [] {
         DamagedDatabaseBuilder db = numbered(4);
         // These three bytes begin with 0, the status of a live record, but are too few to make
         // one. The count must stay at 4.
         db.rawRecord(std::vector<uint8_t>{0, 'Z', 'Z'});
         return db;
       },
       4},
      {"no records at all", [] { return twoFields(); }, 0},
  };
  for (const Shape& s : shapes) {
    const Checked r = checkBuilt(s.make());
    const auto& lib = r.json["library"];
    EXPECT_TRUE(lib["opened"].get<bool>()) << s.what;
    EXPECT_TRUE(lib["agrees"].get<bool>()) << s.what << ": " << r.json.dump();
    EXPECT_EQ(lib["delivered"], r.json["data"]["liveBeforeEnd"]) << s.what;
    if (s.live > 0) {
      EXPECT_EQ(lib["delivered"], s.live) << s.what;
    }
    EXPECT_FALSE(r.keys.count("library-disagrees")) << s.what;
  }
}

// The file holds a live, b deleted, c live, the end mark, d live and e deleted, then five loose
// bytes. That gives 6 whole records, 3 live, of which 2 before the mark and 1 after it, and 2
// deleted, one on each side of the mark.
TEST(Check, DataFileCountsAndTheEndMark) {
  DamagedDatabaseBuilder db = twoFields();
  db.row({"a", 1});
  db.deletedRow({"b", 2}, 3);
  db.row({"c", 3});
  const uint32_t end = db.endRecord(200);
  db.row({"d", 4});
  db.deletedRow({"e", 5});
  db.rawRecord(std::vector<uint8_t>(5, 0));
  const Checked r = checkBuilt(db);
  const auto& d = r.json["data"];
  const uint32_t length = db.recordLength();
  EXPECT_EQ(d["recordLength"], length);
  EXPECT_EQ(d["wholeRecords"], 6);
  EXPECT_EQ(d["trailingBytes"], 5);
  EXPECT_EQ(d["live"], 3);
  EXPECT_EQ(d["deleted"], 2);
  EXPECT_EQ(d["end"], 1);
  EXPECT_EQ(d["firstEndMark"], end);
  EXPECT_EQ(d["recordsAfterEndMark"], 2);
  EXPECT_EQ(d["liveAfterEndMark"], 1);
  EXPECT_EQ(d["liveBeforeEnd"], 2);
  // The text is compared as a whole, so the order counts too: entries go up by status value, and
  // each has its value, count and meaning in that order. The ordered JSON type keeps the members
  // as they were added.
  EXPECT_EQ(
      d["statusBytes"].dump(),
      R"([{"value":0,"count":3,"meaning":"live"},{"value":1,"count":1,"meaning":"deleted"},)"
      R"({"value":3,"count":1,"meaning":"deleted"},{"value":200,"count":1,"meaning":"end"}])");
  EXPECT_TRUE(r.report.library.agrees);
}

TEST(Check, LibraryThatStopsEarlyDisagreesAtTheRecordItMissed) {
  // The second record's choice is past its list: the library stops there.
  const DamagedDatabaseBuilder damaged = damagedSecondRecord();
  Checked r = checkBuilt(damaged);
  EXPECT_FALSE(r.report.library.agrees);
  EXPECT_EQ(r.report.library.delivered, 1u);
  EXPECT_EQ(r.report.library.end, "damaged");
  // The first record starts at offset 0, so the second, where the library stops, starts at one
  // record's length. The difference is given as an offset in the data file, not as a record
  // number.
  EXPECT_EQ(r.report.library.firstDifference, damaged.recordLength());

  // Records too long for the reader's window: it delivers none of them.
  DamagedDatabaseBuilder wide;
  for (int i = 0; i < 9; ++i) wide.text("T" + std::to_string(i), 255);
  wide.row({"a"});
  wide.row({"b"});
  r = checkBuilt(wide);
  EXPECT_EQ(r.report.library.delivered, 0u);
  EXPECT_EQ(r.report.data.liveBeforeEnd, 2u);
  EXPECT_EQ(r.report.library.firstDifference, 0u);
}

TEST(Check, CodePageHintFollowsTheLettersWithinWords) {
  struct Case {
    const char* what;
    // A C++ hex escape takes in every hex digit that follows it, so texts are split into adjacent
    // literals where the next letter is one. Without the split, `\x9B` before a "d" would be read
    // as the single escape 0x9BD.
    std::vector<std::string> texts;  // as stored
    // The order matters, as the whole list is compared. It is empty for plain ASCII, which gives
    // no grounds for preferring one page to another.
    std::vector<std::string> suggested;
    std::vector<std::string> shown;  // what every page suggested makes of them
  } cases[] = {
      // "Привет" in cp866: cp852 reads letters too, but mixes capitals and
      // small letters within the word; "в" stands alone, a word for none.
      {"Cyrillic",
       {"\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0", "\x8C\xAE\xE1\xAA\xA2\xA0",
        "\xA2 5 \xE7\xA0\xE1\xAE\xA2"},
       {"cp866"},
       {"Привет мир", "Москва", "в 5 часов"}},
      // "Smørrebrød" with ø as 0x9B: a cent sign between letters in cp437, a
      // capital in cp852.
      {"Danish",
       {"Sm\x9Brrebr\x9B"
        "d"},
       {"cp850", "cp865"},
       {"Smørrebrød"}},
      // Signs beside numbers, which cp852 and cp866 read as letters
      // standing in no word; cp850 and cp865 read 0x9D as Ø.
      {"cp437 currency signs and fractions",
       {"\x9C"
        "5.50",
        "\x9D"
        "100",
        "3\xAB kg",
        "Pris \x9C"
        "12\xAB"
        " or 2\xAC"},
       {"cp437"},
       {"£5.50", "¥100", "3½ kg", "Pris £12½ or 2¼"}},
      {"cp865 æøå",
       {"Bl\x86"
        "b\x91rsyltet\x9By",
        "S\x9Bndag", "\x92R\x9D"},
       {"cp850", "cp865"},
       {"Blåbærsyltetøy", "Søndag", "ÆRØ"}},
      {"cp850 ÀÉÕ",
       {"VOIL\xB7",
        "\x90"
        "COLE",
        "CAM\xE5"
        "ES"},
       {"cp850"},
       {"VOILÀ", "ÉCOLE", "CAMÕES"}},
      {"cp852 ąčř",
       {"\xFD"
        "eka",
        "\x9F"
        "as",
        "m\xA5ka"},
       {"cp852"},
       {"řeka", "čas", "mąka"}},
      // Signs standing alone between blanks: cp852 and cp866 read each as
      // a letter, which is no word alone; cp850 and cp865 read 0x9D as Ø.
      {"cp437 signs between blanks",
       {"\x9C 12 or \x9D 300 or \xAB off"},
       {"cp437"},
       {"£ 12 or ¥ 300 or ½ off"}},
      // German words, which cp866 makes Latin letters and Cyrillic ones
      // (MБller), and Greek and mathematical signs alone, which cp850
      // and cp852 read as capitals or accents; cp865 reads them as cp437.
      {"cp437 German with Greek and maths signs",
       {"M\x81ller",
        "Gr\x94\xE1"
        "e \xE0 \xF1 5\xF8",
        "Fl\x84"
        "che \xE3 \xF3 3,2",
        "\xE2 \xF2 2, Ma\xE1"},
       {"cp437", "cp865"},
       {"Müller", "Größe α ± 5°", "Fläche π ≤ 3,2", "Γ ≥ 2, Maß"}},
      {"plain ASCII", {"Smith", "Jones"}, {}, {"Smith", "Jones"}},
  };
  for (const Case& c : cases) {
    DamagedDatabaseBuilder db;
    // The longest text, the signs between blanks, has 22 bytes. A narrower field would cut words
    // and change what the hint has to go on.
    db.text("NAME", 24);
    for (const std::string& t : c.texts)
      db.row({Cell::bytes(std::vector<uint8_t>(t.begin(), t.end()))});
    const Checked r = checkBuilt(db);
    EXPECT_EQ(r.report.codePage.suggested, c.suggested) << c.what;
    for (const std::string& page : r.report.codePage.suggested) {
      const CodePage codePage = CodePage::load(page);
      // A suggestion must also be right: each stored text is turned into UTF-8 with the suggested
      // page and compared with the words meant. Where two pages are suggested, both have to give
      // the same text.
      for (size_t i = 0; i < c.texts.size(); ++i) {
        std::string shown;
        codePage.append(c.texts[i], shown);
        EXPECT_EQ(shown, c.shown[i]) << c.what << " in " << page;
      }
    }
    EXPECT_FALSE(r.keys.count("code-page-hint"));  // a hint is no finding
  }
  // The evidence names the byte and what each page makes of it.
  DamagedDatabaseBuilder db;
  db.text("NAME", 20);
  db.row({Cell::bytes({'S', 'm', 0x9B, 'r'})});
  const Checked checked = checkBuilt(db);
  const auto& evidence = checked.json["codePage"]["evidence"];
  // The ASCII letters read alike in every page and give no evidence, which leaves 0x9B alone. The
  // test stops here on another count, since the lines below use the first entry.
  ASSERT_EQ(evidence.size(), 1u);
  EXPECT_EQ(evidence[0]["hex"], "0x9B");
  EXPECT_EQ(evidence[0]["readings"]["cp437"], "¢");
  EXPECT_EQ(evidence[0]["readings"]["cp865"], "ø");

  // A word that a page reads in two scripts counts against it: "Müller"
  // as "MБller" in cp866.
  DamagedDatabaseBuilder mixed;
  mixed.text("NAME", 20);
  mixed.row({Cell::bytes({'M', 0x81, 'l', 'l', 'e', 'r'})});
  const Checked mixedChecked = checkBuilt(mixed);
  const auto& page = mixedChecked.json["codePage"];
  // The same word costs cp866 a point, for a Cyrillic letter among Latin ones, and earns cp437
  // one, as "Müller" is all in one script there. The counts of mixed words are given apart from
  // the scores.
  EXPECT_EQ(page["mixedScripts"]["cp866"], 1);
  EXPECT_EQ(page["scores"]["cp866"], -1);
  EXPECT_EQ(page["mixedScripts"]["cp437"], 0);
  EXPECT_EQ(page["scores"]["cp437"], 1);
}

TEST(Check, ChoiceTextsAndMasksAsTheReaderTakesThem) {
  maker::DatabaseBuilder db;
  db.choice("C", {"Red", std::string(300, 'G'), "", "Blue"});
  db.mask("TEL", "000-0000").displayLen(5);
  db.mask("EXT", "ext. 000");
  const CodePage names = CodePage::load("cp437");
  // The byte count is passed as the file's size too, so a shortened copy is examined as a file
  // that ends there. The findings are dropped, as this test looks only at the facts.
  auto examine = [&](const std::vector<uint8_t>& bytes) {
    std::vector<examine::Finding> findings;
    return examine::examineDefinition(bytes, bytes.size(), names, findings);
  };
  const std::vector<uint8_t> whole = db.definitionFile();
  examine::DefinitionFacts facts = examine(whole);
  ASSERT_EQ(facts.fields.size(), 3u);
  // In their order, a long text cut as it is delivered, an empty one kept.
  EXPECT_EQ(facts.fields[0].choices,
            (std::vector<std::string>{"Red", std::string(254, 'G'), "", "Blue"}));
  EXPECT_FALSE(facts.fields[0].mask);
  // A mask is taken up to its zero byte or the display length.
  EXPECT_EQ(facts.fields[1].mask, "000-0");
  EXPECT_EQ(facts.fields[2].mask, "ext. 000");
  EXPECT_TRUE(facts.fields[1].choices.empty());

  // The file cut inside the list's last text: only the whole ones.
  size_t blue = 0;
  // Finds where "Blue" starts, so that the cut does not depend on the layout of the file. 0 can
  // stand for "not found" because the definition does not begin with a choice text.
  for (size_t i = 0; i + 4 <= whole.size(); ++i)
    if (std::equal(whole.begin() + i, whole.begin() + i + 4, "Blue")) blue = i;
  ASSERT_NE(blue, 0u);
  // Two bytes past the start leaves "Bl". Red, the long text and the empty one are still whole, so
  // three choices remain, and the broken one is left out rather than shown in part.
  facts = examine(std::vector<uint8_t>(whole.begin(), whole.begin() + blue + 2));
  ASSERT_EQ(facts.fields.size(), 3u);
  EXPECT_EQ(facts.fields[0].choices.size(), 3u);
}

TEST(Check, AnyBytesGetAReport) {
  // Random-looking and hostile headers: a report, never a crash or a
  // length word taken for a size.
  const std::vector<std::vector<uint8_t>> files = {
      {},
      {0xFF},
      {0xFF, 0xFF},
      {0xFF, 0x7F, 0xFF, 0x7F},
      std::vector<uint8_t>(40, 0xFF),
      std::vector<uint8_t>(300, 0x80),
  };
  const CodePage names = CodePage::load("cp437");
  for (const auto& bytes : files) {
    std::vector<examine::Finding> findings;
    const examine::DefinitionFacts facts =
        examine::examineDefinition(bytes, bytes.size(), names, findings);
    // The sizes 0, 1, 2, 4, 40 and 300 all differ, so the size printed on failure tells which
    // input it was. Each input must be refused, and with a reason in words.
    EXPECT_NE(facts.openResult, 0) << bytes.size();
    EXPECT_FALSE(facts.refusal.empty());
  }
}

}  // namespace
}  // namespace zuved::test
