// sql_quoting_test.cpp - identifiers, literals and COPY fields quoted for SQL.
#include "sql_quoting.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>

#include "number_text.h"

#include "sql_table.h"

namespace zuved::writers {

using table::appendCopyField;
using table::appendMysqlStringLiteral;
using table::appendQuotedIdentifier;
using table::appendStringLiteral;
using table::createTableStatement;
using table::databaseReal;
using table::formatShortest;
using table::isValidUtf8;
using table::kNumberTextRoom;
using table::kPostgresNameLimit;
using table::SqlDialect;
using table::SqlNames;
using table::sqlNames;
using table::sqlTableKey;
using table::sqlTypeName;
using table::Table;

namespace {

// Calls one of the quoting functions on a string that already holds "x". Every expected text below
// therefore starts with x, and a function that overwrote its output would fail.
std::string quoted(void (*quote)(std::string_view, std::string&), std::string_view text) {
  std::string out = "x";  // appends, never replaces
  quote(text, out);
  return out;
}

TEST(SqlQuoting, QuotesAreDoubledAndNothingElseChanges) {
  EXPECT_EQ(quoted(appendQuotedIdentifier, "a\"b\"\""), "x\"a\"\"b\"\"\"\"\"");
  EXPECT_EQ(quoted(appendQuotedIdentifier, "it's;\\"), "x\"it's;\\\"");
  EXPECT_EQ(quoted(appendQuotedIdentifier, ""), "x\"\"");
  // A line end never stands inside a literal: the literal is closed, char(10) is joined on with
  // ||, and a new literal is opened. The backslash is an ordinary character here and stays single.
  EXPECT_EQ(quoted(appendStringLiteral, "it's \"x\"; --\n\\"),
            "x'it''s \"x\"; --' || char(10) || '\\'");
  // CR and LF together become one char(13,10), and a lone CR becomes char(13). No empty '' is
  // written before a leading line end or after a trailing one.
  EXPECT_EQ(quoted(appendStringLiteral, "\r\na\rb\n"),
            "xchar(13,10) || 'a' || char(13) || 'b' || char(10)");
  // Empty text must still give a literal, or the statement would lack a value at this place.
  EXPECT_EQ(quoted(appendStringLiteral, ""), "x''");
  EXPECT_EQ(quoted(appendStringLiteral, "''"), "x''''''");
}

TEST(SqlQuoting, MysqlEscapesWithBackslashesAndQuotesNamesWithBackquotes) {
  EXPECT_EQ(quoted(appendMysqlStringLiteral, "it's \\ \"x\";\r\n--"),
            "x'it\\'s \\\\ \"x\";\\r\\n--'");
  // The length is given because a view made from the pointer alone would end at the NUL. NUL and
  // 0x1A are escaped, while %, _ and the tab pass unchanged.
  EXPECT_EQ(quoted(appendMysqlStringLiteral, std::string_view("a\0b\x1a%_\t", 7)),
            "x'a\\0b\\Z%_\t'");
  EXPECT_EQ(quoted(appendMysqlStringLiteral, ""), "x''");
  std::string name = "x";
  // In this dialect the backquote is the character that gets doubled, and the double quote needs
  // nothing.
  appendQuotedIdentifier("a`b\"c", SqlDialect::Mysql, name);
  EXPECT_EQ(name, "x`a``b\"c`");
}

TEST(SqlQuoting, CopyFieldsEscapeWhatWouldSplitOrEndTheData) {
  EXPECT_EQ(quoted(appendCopyField, "a\tb\nc\rd\\e"), "xa\\tb\\nc\\rd\\\\e");
  // In COPY text format \N stands for null and \. for the end of the data. Doubling the backslash
  // turns both back into plain text.
  EXPECT_EQ(quoted(appendCopyField, "\\N"), "x\\\\N");
  EXPECT_EQ(quoted(appendCopyField, "\\."), "x\\\\.");
  EXPECT_EQ(quoted(appendCopyField, "'\";\x7f\xc3\xa9"), "x'\";\x7f\xc3\xa9");
}

// The rejected sequences include some with the right bit pattern but a forbidden result: C0 AF and
// E0 80 AF both decode to 0x2F, ED A0 80 to U+D800, and F4 90 80 80 to 0x110000.
TEST(SqlQuoting, Utf8Validity) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9", true},           // e acute
      {"\xE2\x82\xAC", true},       // euro sign
      {"\xF0\x9F\x98\x80", true},   // emoji
      {"\x9B", false},              // a cp437 byte as it stands
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xC3\x28", false},          // bad continuation
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

zuved::Column columnOf(zuved::ValueKind kind) {
  zuved::Column c;
  c.kind = kind;
  return c;
}

// Builds a table of text columns from names alone. The columns all point to one Column, which is
// static because the table keeps the pointer after this function returns.
Table tableOf(std::vector<std::string> names, std::string tableName = "T") {
  static const zuved::Column text = columnOf(zuved::ValueKind::String);
  Table t;
  t.name = std::move(tableName);
  for (size_t i = 0; i < names.size(); ++i) t.columns.push_back({names[i], &text, i});
  return t;
}

TEST(SqlNames, SqliteKeepsApartNamesThatDifferInCase) {
  const SqlNames n = sqlNames(tableOf({"name", "NAME", "Name", "NAME_2"}), SqlDialect::Sqlite);
  // Names are settled from left to right, and each new one is compared with those already given
  // out, ignoring case. "Name" cannot become Name_2 because NAME_2 is taken, so it gets _3. The
  // last column's own name was taken by the second column's rename, so it becomes NAME_2_2.
  EXPECT_EQ(n.columns, (std::vector<std::string>{"name", "NAME_2", "Name_3", "NAME_2_2"}));
  // Each rename is one warning with both names.
  const std::string why = ": SQLite takes names that differ only in case for one name";
  EXPECT_EQ(n.renamed,
            (std::vector<std::string>{"column \"NAME\" is written as \"NAME_2\"" + why,
                                      "column \"Name\" is written as \"Name_3\"" + why,
                                      "column \"NAME_2\" is written as \"NAME_2_2\"" + why}));
  // Quoted names in PostgreSQL are case-sensitive, so the same pair needs no rename.
  const SqlNames postgres = sqlNames(tableOf({"name", "NAME"}), SqlDialect::Postgres);
  EXPECT_EQ(postgres.columns, (std::vector<std::string>{"name", "NAME"}));
  EXPECT_TRUE(postgres.renamed.empty());
}

TEST(SqlNames, PostgresNamesFitItsLimitAtACharacterBoundary) {
  const std::string e = "\xC3\xA9";  // 2 bytes
  std::string longName;
  for (int i = 0; i < 40; ++i) longName += e;  // 80 bytes
  const SqlNames n = sqlNames(tableOf({longName, longName + "x"}, longName), SqlDialect::Postgres);
  // Byte 63 would be the first half of the 32nd character, so the cut falls back to 62 bytes.
  EXPECT_EQ(n.table, longName.substr(0, 62));
  EXPECT_EQ(n.columns[0], longName.substr(0, 62));
  // Cut to 62 bytes, this name would equal the first column's. The suffix takes 2 of the 63 bytes
  // and leaves 61, which again splits a character, so 60 bytes are kept.
  EXPECT_EQ(n.columns[1], longName.substr(0, 60) + "_2");
  const std::string limit = "PostgreSQL keeps at most 63 bytes of a name";
  // The table comes first, then the columns in order. The table and the first column share a name
  // without a clash, so only the second column's warning mentions another name.
  EXPECT_EQ(n.renamed,
            (std::vector<std::string>{
                "table \"" + longName + "\" is written as \"" + n.table + "\": " + limit,
                "column \"" + longName + "\" is written as \"" + n.columns[0] + "\": " + limit,
                "column \"" + longName + "x\" is written as \"" + n.columns[1] + "\": " + limit +
                    ", and another name cut so is the same"}));
  for (const std::string& c : n.columns) {
    EXPECT_LE(c.size(), kPostgresNameLimit);
    EXPECT_TRUE(isValidUtf8(c));
  }
  // The byte 0x9B alone is not valid UTF-8. That is an error for PostgreSQL, while SQLite accepts
  // the name.
  EXPECT_THROW(sqlNames(tableOf({"s\x9Bl"}), SqlDialect::Postgres), std::invalid_argument);
  EXPECT_NO_THROW(sqlNames(tableOf({"s\x9Bl"}), SqlDialect::Sqlite));
}

TEST(SqlNames, MysqlKeepsApartNamesByCaseWithinItsLimitInCharacters) {
  const std::string e = "\xC3\xA9";  // 1 character, 2 bytes
  std::string longName;
  for (int i = 0; i < 70; ++i) longName += e;
  const SqlNames n = sqlNames(
      tableOf({"name", "NAME", longName, longName + "x", "end  "}, longName), SqlDialect::Mysql);
  // The limit is 64 characters, not bytes: 64 times 2 bytes is 128. With the suffix "_2" there is
  // room for 62 characters, or 124 bytes. Trailing spaces are dropped, so "end  " becomes "end".
  EXPECT_EQ(n.table, longName.substr(0, 128));
  EXPECT_EQ(n.columns, (std::vector<std::string>{"name", "NAME_2", longName.substr(0, 128),
                                                 longName.substr(0, 124) + "_2", "end"}));
  EXPECT_THROW(sqlNames(tableOf({"s\x9Bl"}), SqlDialect::Mysql), std::invalid_argument);
  // Table keys are equal when the dialect would take the two names for one table. MySQL and SQLite
  // keys both ignore case, and PostgreSQL keys keep it.
  EXPECT_EQ(sqlTableKey("Cust", SqlDialect::Mysql), sqlTableKey("CUST", SqlDialect::Sqlite));
  EXPECT_NE(sqlTableKey("Cust", SqlDialect::Postgres), sqlTableKey("CUST", SqlDialect::Postgres));
}

// One column of each value kind, with a quote in the table's name and a semicolon in a column's. A
// kind without a type of its own falls back to TEXT.
TEST(SqlTable, CreateTableQuotesEveryNameAndTypesByKind) {
  const zuved::Column i = columnOf(zuved::ValueKind::Int32);
  const zuved::Column f4 = columnOf(zuved::ValueKind::Float4);
  const zuved::Column f8 = columnOf(zuved::ValueKind::Float8);
  const zuved::Column s = columnOf(zuved::ValueKind::String);
  const zuved::Column other = columnOf(zuved::ValueKind::Other);
  Table t;
  t.name = "a\"b";
  t.columns = {{"n", &i, 0}, {"f", &f4, 1}, {"d", &f8, 2}, {"s;", &s, 3}, {"o", &other, 4}};
  EXPECT_EQ(
      createTableStatement(t, sqlNames(t, SqlDialect::Sqlite), SqlDialect::Sqlite),
      "CREATE TABLE \"a\"\"b\" (\"n\" INTEGER, \"f\" REAL, \"d\" REAL, \"s;\" TEXT, \"o\" TEXT);");
  // The last argument adds IF NOT EXISTS. A 4-byte float also gets an 8-byte type, because
  // databaseReal() delivers a double that a 4-byte column would round again.
  EXPECT_EQ(createTableStatement(t, sqlNames(t, SqlDialect::Postgres), SqlDialect::Postgres, true),
            "CREATE TABLE IF NOT EXISTS \"a\"\"b\" (\"n\" INTEGER, \"f\" DOUBLE PRECISION, \"d\" "
            "DOUBLE PRECISION, "
            "\"s;\" TEXT, \"o\" TEXT);");
  EXPECT_EQ(createTableStatement(t, sqlNames(t, SqlDialect::Mysql), SqlDialect::Mysql),
            "CREATE TABLE `a\"b` (`n` INT, `f` DOUBLE, `d` DOUBLE, `s;` TEXT, `o` TEXT) DEFAULT "
            "CHARSET=utf8mb4;");
}

// Both columns are of kind String, which alone would give TEXT, so the role has to outrank the
// kind.
TEST(SqlTable, DatesAndTimesAreTypedByTheirRoleInEveryDialect) {
  zuved::Column date = columnOf(zuved::ValueKind::String);
  date.role = zuved::ColumnRole::Date;
  zuved::Column time = date;
  time.role = zuved::ColumnRole::Time;
  for (SqlDialect d : {SqlDialect::Sqlite, SqlDialect::Postgres, SqlDialect::Mysql}) {
    EXPECT_STREQ(sqlTypeName(date, d), "DATE");
    EXPECT_STREQ(sqlTypeName(time, d), "TIME");
  }
}

TEST(SqlTable, FloatsKeepTheNumberTheyShow) {
  zuved::Value v;
  v.type = zuved::Value::Type::Float4;
  v.f32 = 0.1f;
  // Widening 0.1f directly would give 0.10000000149011612. The result must be the double nearest
  // to the float's shortest text, hence the exact comparison. An 8-byte value passes through
  // unchanged.
  EXPECT_EQ(databaseReal(v), 0.1);
  v.f32 = -1.5f;
  EXPECT_EQ(databaseReal(v), -1.5);
  v.type = zuved::Value::Type::Float8;
  v.f64 = 0.1 + 0.2;
  EXPECT_EQ(databaseReal(v), 0.1 + 0.2);
}

// A float's shortest text is read back without from_chars where that is
// exact; it must agree with from_chars for every kind of float.
TEST(SqlTable, FloatReadBackAgreesWithFromChars) {
  zuved::Value v;
  v.type = zuved::Value::Type::Float4;
  // The counter has 64 bits because a 32-bit one would wrap around before it could pass the bound,
  // and the loop would never end. The odd step varies the low bits too and gives about 542,000
  // patterns over both signs and all exponents.
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 7919) {
    v.f32 = std::bit_cast<float>(static_cast<uint32_t>(bits));
    // Infinities and NaNs are left out, as a NaN has no single bit pattern to compare.
    if (!std::isfinite(v.f32)) continue;
    char text[kNumberTextRoom];
    const size_t len = formatShortest(v.f32, text);
    double expected = 0;
    std::from_chars(text, text + len, expected);
    const double got = databaseReal(v);
    // The bits are compared because == would take 0.0 and -0.0 for equal.
    ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected))
        << std::string(text, len);
  }
}

}  // namespace
}  // namespace zuved::writers
