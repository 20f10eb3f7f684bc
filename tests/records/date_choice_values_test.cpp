// Date, time and choice values: separators, zero bytes as null, and the
// lookup of choice texts through the choice table into the text pool.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "damaged_database_builder.h"
#include "single_field.h"

namespace zuved::testing {
namespace {

using maker::Cell;

// Returns the building step for one case; it copies its arguments because it runs long after this
// call. The field G right behind the value is a guard: a read that goes too far brings back G
// characters. An adjusted length moves G along, so it still follows directly.
std::function<void(DamagedDatabaseBuilder&)> dateOrTime(
    bool isTime, std::string bytes, std::function<void(maker::FieldHandle&)> adjust = {}) {
  return [=](DamagedDatabaseBuilder& db) {
    maker::FieldHandle f = isTime ? db.time("T") : db.date("D");
    if (adjust) adjust(f);
    db.text("G", 6);
    db.row({raw(bytes), "GGGGGG"});
  };
}

const std::vector<std::string> kColours = {"Red", "Green", "Blue"};

// `count` replaces the list's count byte without changing its texts, so a list can promise fewer
// texts than it holds.
std::function<void(DamagedDatabaseBuilder&)> choice(std::vector<std::string> texts, int chosen,
                                                    std::optional<uint8_t> count = std::nullopt) {
  return [=](DamagedDatabaseBuilder& db) {
    db.choice("C", db.choiceList(texts, count));
    db.row({chosen});
  };
}

// A list at the very end of the definition file whose last text has no
// zero byte: count 2, "A", then "BB" cut by the end of the file.
std::function<void(DamagedDatabaseBuilder&)> listCutByEndOfFile(int chosen) {
  return [=](DamagedDatabaseBuilder& db) {
    // The list is laid down by hand because choiceList ends every text with a zero byte. Nothing
    // may be added to the pool after it, or "BB" would no longer run into the end of the file.
    const uint16_t at = db.appendToTextPool(Bytes{2, 'A', 0, 'B', 'B'});
    db.choice("C", db.choiceEntry(DamagedDatabaseBuilder::choiceEntryFor(at)));
    db.row({chosen});
  };
}

class DateChoiceValues : public ::testing::TestWithParam<ValueCase> {};

// Each case builds a database of its own, so no case depends on another or on their order.
TEST_P(DateChoiceValues, Delivers) {
  DamagedDatabaseBuilder db;
  GetParam().build(db);
  EXPECT_EQ(deliverField(db, GetParam().kind), GetParam().expected);
}

// Must stay above kCases, as must kColours: objects in one file are initialised from top to
// bottom, and the cases copy these.
const std::string k300(300, 'w');

const ValueCase kCases[] = {
    {"Date", dateOrTime(false, "abcdef"), kString, value("ab/cd/ef")},
    {"Time", dateOrTime(true, "abcdef"), kString, value("ab:cd:ef")},
    {"DateHighBytes", dateOrTime(false, "\xff\x80\x01\x02\x03\x04"), kString,
     value("\xff\x80/\x01\x02/\x03\x04")},
    {"DateFirstByteZero", dateOrTime(false, std::string("\0bcdef", 6)), kString, kNull},
    {"DateFourthByteZero", dateOrTime(false, std::string("abc\0ef", 6)), kString, kNull},
    {"TimeSixthByteZero", dateOrTime(true, std::string("abcde\0", 6)), kString, kNull},
    {"DateAllZero", dateOrTime(false, ""), kString, kNull},
    {"DateDisplayLen10Fails", dateOrTime(false, "abcdef", [](auto& f) { f.displayLen(10); }),
     kString, kFails},
    {"TimeDisplayLen7Fails", dateOrTime(true, "abcdef", [](auto& f) { f.displayLen(7); }), kString,
     kFails},
    // Shorter than six characters: the guard's bytes are not taken.
    {"DateOfFourBytesIsNull", dateOrTime(false, "abcd", [](auto& f) { f.dataLen(4); }), kString,
     kNull},

    {"ChoiceFirst", choice(kColours, 1), kString, value("Red")},
    {"ChoiceSecond", choice(kColours, 2), kString, value("Green")},
    {"ChoiceThird", choice(kColours, 3), kString, value("Blue")},
    {"ChoiceBeyondCountFails", choice(kColours, 4), kString, kFails},
    {"Choice255Fails", choice(kColours, 255), kString, kFails},
    {"ChoiceZeroIsNull", choice(kColours, 0), kString, kNull},
    {"ChoiceCountBelowNumberFails", choice(kColours, 3, 2), kString, kFails},
    {"ChoiceCountBelowTextsStillServesLower", choice(kColours, 2, 2), kString, value("Green")},
    {"ChoiceEmptySecondText", choice({"A", "", "C"}, 2), kString, value("")},
    {"ChoiceAfterEmptyText", choice({"A", "", "C"}, 3), kString, value("C")},
    {"ChoiceLongTextCutTo254", choice({k300, "Short"}, 1), kString, value(std::string(254, 'w'))},
    {"ChoiceAfterLongText", choice({k300, "Short"}, 2), kString, value("Short")},
    {"ChoiceText254Whole", choice({std::string(254, 'q')}, 1), kString,
     value(std::string(254, 'q'))},
    {"ChoiceListCutByEndOfFile", listCutByEndOfFile(2), kString, kFails},
    {"ChoiceBeforeCutText", listCutByEndOfFile(1), kString, value("A")},
    {"ChoiceEntryPastEndOfFileFails",
     [](DamagedDatabaseBuilder& db) {
       // Entries are six bytes each, so entry 200 would start 1200 bytes into the choice table,
       // far beyond this small file.
       db.choice("C", 0).format(200);
       db.row({Cell::bytes({1})});
     },
     kString, kFails},
    {"ChoiceOfDataLen0IsNull",
     [](DamagedDatabaseBuilder& db) {
       // With length 0 the field has no byte in the record, so the row is given no value for it.
       db.choice("C", db.choiceList(kColours)).dataLen(0);
       db.row({});
     },
     kString, kNull},
};

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Records, DateChoiceValues, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first list takes entry 0, so the shared one is entry 1. A lookup that ignored the entry
// number would give "two" for A instead of "y". The different numbers, 2 and 3, show that each
// field reads its own byte of the record.
TEST(ChoiceValues, TwoFieldsWithTheSameEntryShareTheList) {
  DamagedDatabaseBuilder db;
  db.choiceList({"one", "two"});
  const uint8_t shared = db.choiceList({"x", "y", "z"});
  db.choice("A", shared);
  db.choice("B", shared);
  db.row({2, 3});
  EXPECT_EQ(deliverField(db, kString, 0), value("y"));
  EXPECT_EQ(deliverField(db, kString, 1), value("z"));
}

}  // namespace
}  // namespace zuved::testing
