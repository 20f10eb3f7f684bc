// iso_date_test.cpp - the dates of date columns into ISO 8601 form.
#include "iso_date.h"

#include <gtest/gtest.h>

namespace zuved::writers {

using table::IsoDateRewriter;
using table::Table;

namespace {

zuved::Column column(zuved::ColumnRole role) {
  zuved::Column c;
  c.kind = zuved::ValueKind::String;
  c.width = 8;
  c.extent = 8;
  c.role = role;
  return c;
}

// A delivered value with the calendar date the host library read it as.
zuved::Value text(std::string_view t, zuved::CalendarDate date = {}) {
  zuved::Value v;
  v.type = zuved::Value::Type::String;
  v.text = t;
  v.date = date;
  return v;
}

TEST(IsoDateRewriter, RewritesTheDatesOfDateColumnsAndCountsTheRest) {
  const std::vector<zuved::Column> columns{column(zuved::ColumnRole::Date),
                                           column(zuved::ColumnRole::Text),  // looks like a date
                                           column(zuved::ColumnRole::Time)};
  // Columns picked out of order, one twice.
  Table table;
  table.columns = {
      {"c", &columns[2], 2}, {"a", &columns[0], 0}, {"b", &columns[1], 1}, {"a2", &columns[0], 0}};
  IsoDateRewriter rewriter(table);

  const zuved::Value first[] = {text("12/31/99", {1999, 12, 31}), text("12/31/99"),
                                text("23:59:59")};
  const zuved::Row& a = rewriter.apply(zuved::Row{0, 0, first});
  ASSERT_EQ(a.values.size(), 3u);
  EXPECT_EQ(a.values[0].text, "1999-12-31");
  EXPECT_EQ(a.values[1].text, "12/31/99");  // a text column, whatever it holds
  EXPECT_EQ(a.values[2].text, "23:59:59");
  EXPECT_EQ(rewriter.invalidCount(), 0u);

  const zuved::Value second[] = {text("02/30/99"), text("x"), zuved::Value{}};
  const zuved::Row& b = rewriter.apply(zuved::Row{1, 40, second});
  EXPECT_EQ(b.values[0].text, "02/30/99");
  EXPECT_TRUE(b.values[2].isNull());
  EXPECT_EQ(b.index, 1u);
  EXPECT_EQ(b.position, 40u);
  EXPECT_EQ(rewriter.invalidCount(), 1u);  // counted once, though selected twice
}

}  // namespace
}  // namespace zuved::writers
