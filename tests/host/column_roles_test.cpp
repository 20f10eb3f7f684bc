// What a column is comes from its field's type, and the values of date and
// time columns carry their parts, read by the one date rule.
#include <gtest/gtest.h>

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
