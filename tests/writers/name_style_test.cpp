// name_style_test.cpp - --names: the names' forms, and what sqlNames makes of
// names that a form makes one.
#include "name_style.h"

#include <gtest/gtest.h>

#include "sql_table.h"

namespace zuved::table {
namespace {

TEST(NameStyle, LowerAndSnakeForms) {
  struct Case {
    const char* name;
    NameStyle style;
    const char* styled;
  } cases[] = {
      {"Customer Name", NameStyle::AsIs, "Customer Name"},
      {"Customer Name", NameStyle::Lower, "customer name"},
      {"Customer Name", NameStyle::Snake, "customer_name"},
      {"  Order--No. ", NameStyle::Snake, "order_no"},
      {"a__b", NameStyle::Snake, "a_b"},
      {"_id_", NameStyle::Snake, "id"},
      {"1st Qtr", NameStyle::Snake, "_1st_qtr"},
      {"(2)", NameStyle::Snake, "_2"},
      {"#%&", NameStyle::Snake, ""},
      // Letters beyond ASCII: Latin-1, Latin Extended-A, Greek, Cyrillic
      // folded; each stays two bytes.
      {"GR\xC3\x96SSE (kg)", NameStyle::Snake, "gr\xC3\xB6sse_kg"},
      {"\xC3\x86\xC3\x98\xC3\x85", NameStyle::Lower, "\xC3\xA6\xC3\xB8\xC3\xA5"},
      {"\xC5\x81\xC3\x93\x44\xC5\xB9", NameStyle::Lower, "\xC5\x82\xC3\xB3\x64\xC5\xBA"},
      {"\xC5\xB8", NameStyle::Lower, "\xC3\xBF"},
      {"\xCE\x91\xCE\xA9\xCE\x86", NameStyle::Lower, "\xCE\xB1\xCF\x89\xCE\xAC"},
      {"\xD0\x81\xD0\x9F\xD0\xAF", NameStyle::Lower, "\xD1\x91\xD0\xBF\xD1\x8F"},
      // Not letters, or lower-case already: unchanged.
      {"\xC3\x97\xC3\xB7\xC3\x9F", NameStyle::Lower, "\xC3\x97\xC3\xB7\xC3\x9F"},
      // Beyond ASCII, a character is a letter for snake case: kept whole.
      {"Preis \xE2\x82\xAC", NameStyle::Snake, "preis_\xE2\x82\xAC"},
      // Bytes that are not UTF-8 pass unchanged.
      {"A\x9B"
       "B",
       NameStyle::Lower,
       "a\x9B"
       "b"},
      {"A\xC3", NameStyle::Lower, "a\xC3"},
      {"\xC3(X", NameStyle::Snake, "\xC3_x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(styledName(c.name, c.style), c.styled) << c.name << " " << nameStyleName(c.style);
  EXPECT_EQ(parseNameStyle("snake"), NameStyle::Snake);
  EXPECT_EQ(parseNameStyle("as-is"), NameStyle::AsIs);
  EXPECT_FALSE(parseNameStyle("Snake"));
}

Table styledTable(std::vector<std::string> names, NameStyle style, std::string name = "T") {
  static const zuved::Column text{};
  Table t;
  t.name = std::move(name);
  t.sqlNameStyle = style;
  for (size_t i = 0; i < names.size(); ++i) t.columns.push_back({names[i], &text, i});
  return t;
}

TEST(NameStyle, SqlNamesTakeTheFormAndWarnOfWhatElseChanges) {
  SqlNames n =
      sqlNames(styledTable({"Customer Name", "Order No.", "#"}, NameStyle::Snake, "Cust 2024"),
               SqlDialect::Sqlite);
  EXPECT_EQ(n.table, "cust_2024");
  EXPECT_EQ(n.columns, (std::vector<std::string>{"customer_name", "order_no", "column_3"}));
  // The form asked for is no rename; a name it leaves nothing of is.
  EXPECT_EQ(n.renamed, (std::vector<std::string>{
                           "column \"#\" is written as \"column_3\": --names snake leaves no "
                           "letter or digit of it"}));

  // A cut for the dialect is warned of once, with the name the table has.
  const std::string longName(70, 'A');
  n = sqlNames(styledTable({longName}, NameStyle::Lower), SqlDialect::Postgres);
  EXPECT_EQ(n.columns, (std::vector<std::string>{std::string(63, 'a')}));
  EXPECT_EQ(n.renamed, (std::vector<std::string>{
                           "column \"" + longName + "\" is written as \"" + std::string(63, 'a') +
                           "\": PostgreSQL keeps at most 63 bytes of a name"}));
}

TEST(NameStyle, NamesTheFormMakesOneAreRefusedNamingBoth) {
  struct Case {
    std::vector<std::string> names;
    NameStyle style;
    SqlDialect dialect;
    const char* message;
  } cases[] = {
      {{"Name", "NAME"},
       NameStyle::Lower,
       SqlDialect::Postgres,
       "--names lower makes the columns \"Name\" and \"NAME\" the same name, \"name\""},
      {{"Order No", "x", "order_no"},
       NameStyle::Snake,
       SqlDialect::Sqlite,
       "--names snake makes the columns \"Order No\" and \"order_no\" the same name, "
       "\"order_no\""},
      {{"column_2", "%"},
       NameStyle::Snake,
       SqlDialect::Mysql,
       "--names snake makes the columns \"column_2\" and \"%\" the same name, \"column_2\""},
  };
  for (const Case& c : cases) {
    try {
      (void)sqlNames(styledTable(c.names, c.style), c.dialect);
      ADD_FAILURE() << c.message;
    } catch (const NameStyleRefused& err) {
      EXPECT_EQ(std::string(err.what()), c.message);
    }
  }
  // As they are, such names are made unique as the dialect needs.
  EXPECT_EQ(sqlNames(styledTable({"Name", "NAME"}, NameStyle::AsIs), SqlDialect::Sqlite).columns,
            (std::vector<std::string>{"Name", "NAME_2"}));
  EXPECT_THROW(sqlNames(styledTable({"a"}, NameStyle::Snake, "__"), SqlDialect::Sqlite),
               NameStyleRefused);
  // Tables of one output are told apart in the form too.
  EXPECT_EQ(sqlTableKey("A-B", SqlDialect::Postgres, NameStyle::Snake),
            sqlTableKey("a_b", SqlDialect::Postgres));
}

}  // namespace
}  // namespace zuved::table
