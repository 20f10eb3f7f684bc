// iso_date_test.cpp - dates into ISO 8601 form by order and century pivot.
#include "iso_date.h"

#include <gtest/gtest.h>

#include "table_columns.h"
#include "zuved/code_page.h"

namespace zuved::cli {
namespace {

struct DateCase {
  const char* delivered;
  DateOrder order;
  int pivot;
  const char* iso;  // nullptr: not a calendar date
};

constexpr DateOrder MDY = DateOrder::MonthDayYear;
constexpr DateOrder DMY = DateOrder::DayMonthYear;
constexpr DateOrder YMD = DateOrder::YearMonthDay;

TEST(IsoDate, EveryOrderAndThePivot) {
  const DateCase cases[] = {
      {"12/31/99", MDY, 50, "1999-12-31"},
      {"01/02/03", MDY, 50, "2003-01-02"},
      {"01/02/03", DMY, 50, "2003-02-01"},
      {"01/02/03", YMD, 50, "2001-02-03"},
      {"31/12/99", DMY, 50, "1999-12-31"},
      {"99/12/31", YMD, 50, "1999-12-31"},
      // The pivot: below it 20YY, from it on 19YY.
      {"01/01/49", MDY, 50, "2049-01-01"},
      {"01/01/50", MDY, 50, "1950-01-01"},
      {"01/01/00", MDY, 0, "1900-01-01"},
      {"01/01/99", MDY, 100, "2099-01-01"},
      {"01/01/29", MDY, 30, "2029-01-01"},
      {"01/01/30", MDY, 30, "1930-01-01"},
      // Leap years, with the century that the pivot chose.
      {"02/29/00", MDY, 50, "2000-02-29"},
      {"02/29/00", MDY, 0, nullptr},
      {"02/29/04", MDY, 50, "2004-02-29"},
      {"02/29/01", MDY, 50, nullptr},
      {"02/28/01", MDY, 50, "2001-02-28"},
      // No calendar date, or not a delivered date at all.
      {"13/01/99", MDY, 50, nullptr},
      {"00/10/99", MDY, 50, nullptr},
      {"12/00/99", MDY, 50, nullptr},
      {"04/31/99", MDY, 50, nullptr},
      {"04/30/99", MDY, 50, "1999-04-30"},
      {"12/31/99", DMY, 50, nullptr},
      {"1a/01/99", MDY, 50, nullptr},
      {" 1/01/99", MDY, 50, nullptr},
      {"12:31:59", MDY, 50, nullptr},
      {"12/31/9", MDY, 50, nullptr},
      {"12/31/999", MDY, 50, nullptr},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(std::string(c.delivered) + " pivot " + std::to_string(c.pivot));
    char out[kIsoDateLength] = {'?', '?', '?', '?', '?', '?', '?', '?', '?', '?'};
    const bool ok = toIsoDate(c.delivered, IsoDateRule{c.order, c.pivot}, out);
    if (c.iso == nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(std::string(out, kIsoDateLength), "??????????");
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(std::string(out, kIsoDateLength), c.iso);
    }
  }
}

TEST(IsoDate, OrderNames) {
  EXPECT_EQ(parseDateOrder("mdy"), MDY);
  EXPECT_EQ(parseDateOrder("dmy"), DMY);
  EXPECT_EQ(parseDateOrder("ymd"), YMD);
  EXPECT_EQ(parseDateOrder("MDY"), std::nullopt);
}

zuved::Column column(zuved::ValueKind kind, uint32_t width, uint16_t extent) {
  zuved::Column c;
  c.kind = kind;
  c.width = width;
  c.extent = extent;
  return c;
}

zuved::Value text(std::string_view t) {
  zuved::Value v;
  v.type = zuved::Value::Type::String;
  v.text = t;
  return v;
}

TEST(IsoDateRewriter, RewritesOnlyDatesOfDateShapedColumnsAndCountsTheRest) {
  const CodePage raw = CodePage::load("raw");
  const std::vector<zuved::Column> columns{column(zuved::ValueKind::String, 8, 8),  // date or time
                                           column(zuved::ValueKind::String, 10, 10),  // other text
                                           column(zuved::ValueKind::String, 8, 8)};
  // Columns picked out of order, one twice.
  Table table;
  table.columns = {
      {"c", &columns[2], 2}, {"a", &columns[0], 0}, {"b", &columns[1], 1}, {"a2", &columns[0], 0}};
  IsoDateRewriter rewriter(table, IsoDateRule{MDY, 50});

  const zuved::Value first[] = {text("12/31/99"), text("12/31/99"), text("23:59:59")};
  const zuved::Row& a = rewriter.apply(zuved::Row{0, 0, first});
  ASSERT_EQ(a.values.size(), 3u);
  EXPECT_EQ(a.values[0].text, "1999-12-31");
  EXPECT_EQ(a.values[1].text, "12/31/99");  // not 8 wide: no date column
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
}  // namespace zuved::cli
