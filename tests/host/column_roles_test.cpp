// What a column is comes from its field's type, and the values of date and
// time columns carry their parts, read by the one date rule.
#include <gtest/gtest.h>

#include <functional>

#include "sample_databases.h"
#include "test_databases.h"
#include "zuved/host.h"

namespace zuved {
namespace {

std::shared_ptr<const FilterLibrary> filter() {
  static auto lib = FilterLibrary::load(ZUVED_TEST_FILTER);
  return lib;
}

MemoryOpenService inMemory(const maker::DatabaseBuilder& db) {
  maker::BuiltDatabase built = db.build();
  MemoryOpenService service;
  service.add("DB.DBA", built.definition);
  service.add("DB.dbm", built.data);
  return service;
}

struct Rows : RowSink {
  std::vector<std::vector<Value>> values;  // texts are not kept
  bool row(const Row& row) override {
    values.emplace_back(row.values.begin(), row.values.end());
    return true;
  }
};

TEST(ColumnRoles, ComeFromTheFieldTypeNotTheValues) {
  MemoryOpenService db = inMemory(test::allTypes(true));
  const Document doc = Document::open(filter(), db, "DB.DBA");
  ASSERT_TRUE(doc.hasFieldFacts());
  const std::vector<std::pair<const char*, ColumnRole>> expected = {
      {"NAME", ColumnRole::Text},   {"QTY", ColumnRole::Integer},  {"SMALL", ColumnRole::Integer},
      {"BIG", ColumnRole::Integer}, {"PRICE", ColumnRole::Float},  {"RATE", ColumnRole::Float},
      {"WHOLE", ColumnRole::Float}, {"PHONE", ColumnRole::Digits}, {"SSN", ColumnRole::Digits},
      {"TEL", ColumnRole::Digits},  {"PLAIN", ColumnRole::Digits}, {"DAY", ColumnRole::Date},
      {"AT", ColumnRole::Time},     {"COLOR", ColumnRole::Choice}, {"OTHER", ColumnRole::Text},
  };
  ASSERT_EQ(doc.columns().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(doc.columns()[i].name, expected[i].first);
    EXPECT_STREQ(roleName(doc.columns()[i].role), roleName(expected[i].second)) << i;
  }
  EXPECT_EQ(doc.columns()[13].choices, (std::vector<std::string>{"Red", "Green", "Blue"}));
  EXPECT_TRUE(doc.columns()[0].choices.empty());
}

// A field of data length 0 keeps the role of its type, and every value of
// it is null: the filter's empty text, blank layout or 0.0 for nothing is
// no value. A field beside it is read as ever.
TEST(ColumnRoles, ZeroLengthFieldsKeepTheirRoleAndHoldNoValue) {
  struct Case {
    const char* what;
    std::function<void(maker::DatabaseBuilder&)> declare;
    ColumnRole role;
  } cases[] = {
      {"text", [](auto& db) { db.text("Z", 0, 6); }, ColumnRole::Text},
      {"digits dashed", [](auto& db) { db.digits("Z", 11, 0, maker::kDigitsDashed); },
       ColumnRole::Digits},
      {"digits plain", [](auto& db) { db.digits("Z", 5, 0); }, ColumnRole::Digits},
      {"mask", [](auto& db) { db.mask("Z", "000-0000").dataLen(0); }, ColumnRole::Digits},
      {"float 8", [](auto& db) { db.floating("Z").dataLen(0); }, ColumnRole::Float},
      {"float 4", [](auto& db) { db.floating("Z", 4, maker::kStorageFloatAlt).dataLen(0); },
       ColumnRole::Float},
      {"date", [](auto& db) { db.date("Z").dataLen(0); }, ColumnRole::Date},
      {"time", [](auto& db) { db.time("Z").dataLen(0); }, ColumnRole::Time},
      {"choice", [](auto& db) { db.choice("Z", {"Red"}).dataLen(0); }, ColumnRole::Choice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    maker::DatabaseBuilder built;
    built.text("A", 2);
    c.declare(built);
    built.number("N", 2);
    built.row({"x", maker::Cell::bytes({}), 7});
    MemoryOpenService db = inMemory(built);
    Document doc = Document::open(filter(), db, "DB.DBA");
    ASSERT_EQ(doc.columns().size(), 3u);
    EXPECT_STREQ(roleName(doc.columns()[1].role), roleName(c.role));
    EXPECT_TRUE(doc.columns()[1].zeroLength);
    EXPECT_FALSE(doc.columns()[0].zeroLength || doc.columns()[2].zeroLength);
    Rows rows;
    doc.read(rows);
    ASSERT_EQ(rows.values.size(), 1u);
    EXPECT_TRUE(rows.values[0][1].isNull());
    EXPECT_EQ(rows.values[0][2].i32, 7);
  }
}

// A text field 8 wide that holds what looks like a date is text; a date
// field is a date whatever its values look like.
TEST(ColumnRoles, DateAndTimePartsByTheRule) {
  maker::DatabaseBuilder built;
  built.text("LOOKS", 8);
  built.date("DAY");
  built.time("AT");
  built.row({"12/10/85", "121085", "235959"});
  built.row({"12/10/85", "023185", "246000"});  // no 31 February, no hour 24
  built.row({"", "", ""});
  built.endRecord();
  MemoryOpenService db = inMemory(built);

  struct Case {
    DateRule rule;
    CalendarDate first;
  } cases[] = {
      {{DateOrder::MonthDayYear, 50}, {1985, 12, 10}},
      {{DateOrder::DayMonthYear, 50}, {1985, 10, 12}},
      {{DateOrder::YearMonthDay, 50}, {}},  // no 85th day of October
      {{DateOrder::MonthDayYear, 90}, {2085, 12, 10}},
  };
  for (const Case& c : cases) {
    OpenOptions options;
    options.dateRule = c.rule;
    Document doc = Document::open(filter(), db, "DB.DBA", options);
    EXPECT_EQ(doc.columns()[0].role, ColumnRole::Text);
    Rows rows;
    doc.read(rows);
    ASSERT_EQ(rows.values.size(), 3u);
    EXPECT_FALSE(rows.values[0][0].date.valid());  // text carries no date
    EXPECT_EQ(rows.values[0][1].date, c.first);
    EXPECT_EQ(rows.values[0][2].seconds, 86399);
    EXPECT_FALSE(rows.values[1][1].date.valid());
    EXPECT_EQ(rows.values[1][2].seconds, -1);
    EXPECT_EQ(rows.values[2][1].type, Value::Type::Null);
    EXPECT_FALSE(rows.values[2][1].date.valid());
    EXPECT_EQ(rows.values[2][2].seconds, -1);
  }
}

}  // namespace
}  // namespace zuved
