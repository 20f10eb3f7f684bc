// writers_test.cpp - every output format's writer over the same rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format_registry.h"
#include "table_columns.h"

namespace zuved::writers {

using output::StringOutput;
using table::buildTable;
using table::OutputColumn;
using table::Table;

namespace {

using zuved::Value;

// Wraps a string for a row. From a character literal the view ends at the first zero byte, so a
// case can't hold an embedded NUL.
Value text(std::string_view s) {
  Value v;
  v.type = Value::Type::String;
  v.text = s;
  return v;
}
Value int32(int32_t i) {
  Value v;
  v.type = Value::Type::Int32;
  v.i32 = i;
  return v;
}
Value float8(double d) {
  Value v;
  v.type = Value::Type::Float8;
  v.f64 = d;
  return v;
}
// A value as default construction leaves it stands for SQL-style null. The writers must keep it
// apart from text(""), as the quoting cases check.
Value null() { return Value{}; }

// A table of a string, an int and a two-decimal float column.
struct Fixture {
  // The table takes the address of each element here, and the options take that of codePage. Fill
  // the vector completely before building the table, don't resize it afterwards, and don't copy a
  // Fixture: the copy's pointers would still lead into the first one.
  std::vector<zuved::Column> columns;
  Table table;
  CodePage codePage;
  WriterOptions options;

  explicit Fixture(const std::string& encoding = "cp437") : codePage(CodePage::load(encoding)) {
    zuved::Column s, i, f;
    s.name = "NAME";
    s.kind = zuved::ValueKind::String;
    i.name = "N";
    i.kind = zuved::ValueKind::Int32;
    f.name = "PRICE";
    f.kind = zuved::ValueKind::Float8;
    f.numberFormat = 4;
    f.extent = 2;
    columns = {s, i, f};
    table.name = "T";
    for (size_t k = 0; k < columns.size(); ++k)
      table.columns.push_back(OutputColumn{columns[k].name, &columns[k], k});
    options.text.codePage = &codePage;
  }

  // Runs one complete output: begin with the table, the rows numbered from 0, then finish, and
  // only then is the text read. Each call makes a fresh writer and stream, so one fixture can
  // write several times. Options must be set before the call, and the format must be a registered
  // one, since the result of findFormat is used directly.
  std::string write(std::string_view format, const std::vector<std::vector<Value>>& rows) {
    StringOutput out;
    WriterTarget target;
    target.stream = &out;
    auto writer = findFormat(format)->make(options, target);
    writer->begin(table);
    uint32_t index = 0;
    for (const auto& values : rows) {
      zuved::Row row;
      row.index = index++;
      row.values = values;
      writer->row(row);
    }
    writer->finish();
    return out.text();
  }
};

TEST(CsvWriter, QuotesOnlyWhereNeeded) {
  struct Case {
    const char* value;
    const char* field;
  } cases[] = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {" spaces ", " spaces "},
      {"", ""},
      // Control characters and tabs go out as they stand; so does a byte
      // above 127, in UTF-8.
      {"tab\there\x01\x1f", "tab\there\x01\x1f"},
      {"caf\x82", "caf\xc3\xa9"},
      // Longer texts, the special byte in a whole word or in the last one.
      {"a longer text, quoted", "\"a longer text, quoted\""},
      {"fifteen bytes!\"", "\"fifteen bytes!\"\"\""},
      {"fifteen bytes!!", "fifteen bytes!!"},
  };
  // A fresh fixture for each value, with the header off so that only the one record is compared.
  // The trailing fields show the default CRLF and two decimals: 2 becomes 2.00.
  for (const Case& c : cases) {
    Fixture f;
    f.options.header = false;
    EXPECT_EQ(f.write("csv", {{text(c.value), int32(1), float8(2)}}),
              std::string(c.field) + ",1,2.00\r\n")
        << c.value;
  }
}

TEST(CsvWriter, HeaderDelimiterAndNullText) {
  Fixture f;
  f.options.delimiter = ';';
  f.options.nullText = "NULL";
  // The delimiter in force decides the quoting: with a semicolon, a,b stays bare and x;y is
  // quoted. The double nearest to -1.005 lies slightly nearer zero than that, so rounding its
  // binary value would give -1.00; the expected -1.01 needs rounding from the decimal digits.
  EXPECT_EQ(
      f.write("csv", {{text("a,b"), null(), float8(-1.005)}, {text("x;y"), int32(-7), null()}}),
      "NAME;N;PRICE\r\na,b;NULL;-1.01\r\n\"x;y\";-7;NULL\r\n");
}

TEST(CsvWriter, BlankDelimiterAndShortTexts) {
  Fixture f;
  f.options.header = false;
  f.options.delimiter = ' ';
  // A null still takes its place between delimiters: last in the row it leaves a trailing blank,
  // in the middle two blanks in a row.
  EXPECT_EQ(f.write("csv", {{text("ab"), int32(1), null()}, {text("a b"), null(), float8(1)}}),
            "ab 1 \r\n\"a b\"  1.00\r\n");
}

TEST(CsvWriter, LongRowsAcrossTheBuffer) {
  // Rows of many kilobytes, texts longer than the buffer's least room among
  // them, some to be quoted: the same bytes as field by field.
  Fixture f;
  f.options.header = false;
  std::vector<std::vector<Value>> rows;
  std::string expected;
  // The texts are all built before text() takes a view of the first, so no push_back moves a
  // string that a row was made from, and they live until the write is done.
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) {
    // Lengths run from 1000 to 16483 bytes in steps of 397, so field ends fall at many different
    // offsets.
    std::string s(static_cast<size_t>(1000 + 397 * i), static_cast<char>('a' + i % 26));
    if (i % 3 == 0) s.back() = '"';
    texts.push_back(s);
  }
  for (int i = 0; i < 40; ++i) {
    const std::string& s = texts[static_cast<size_t>(i)];
    rows.push_back({text(s), int32(i), float8(0.5)});
    std::string field = s;
    // The text already ends in one quote. Of the two added behind it, the first doubles that quote
    // and the second closes the field.
    if (i % 3 == 0) field = "\"" + s + "\"\"";
    expected += field + "," + std::to_string(i) + ",0.50\r\n";
  }
  EXPECT_EQ(f.write("csv", rows), expected);
}

TEST(CsvWriter, LineEndsQuotingAndByteOrderMark) {
  struct Case {
    const char* format;
    std::string eol;
    bool quoteAll;
    bool bom;
    const char* out;
  } cases[] = {
      {"csv", "lf", false, false, "NAME,N,PRICE\n\"a,b\",,1.50\n\"x\"\"\",-3,\n"},
      {"csv", "crlf", false, true,
       "\xEF\xBB\xBFNAME,N,PRICE\r\n\"a,b\",,1.50\r\n\"x\"\"\",-3,\r\n"},
      // Every name and value quoted; a null stays bare, apart from an
      // empty text.
      {"csv", "", true, false,
       "\"NAME\",\"N\",\"PRICE\"\r\n\"a,b\",,\"1.50\"\r\n\"x\"\"\",\"-3\",\r\n"},
      {"tsv", "crlf", false, false, "NAME\tN\tPRICE\r\na,b\t\t1.50\r\nx\"\t-3\t\r\n"},
      {"tsv", "", false, true, "\xEF\xBB\xBFNAME\tN\tPRICE\na,b\t\t1.50\nx\"\t-3\t\n"},
  };
  for (const Case& c : cases) {
    Fixture f;
    // An empty eol leaves the format's own line end: CRLF for csv, LF for tsv.
    f.options.eol = c.eol;
    f.options.quoteAll = c.quoteAll;
    f.options.bom = c.bom;
    EXPECT_EQ(
        f.write(c.format, {{text("a,b"), null(), float8(1.5)}, {text("x\""), int32(-3), null()}}),
        c.out)
        << c.format << " " << c.eol << (c.quoteAll ? " all" : "") << (c.bom ? " bom" : "");
  }
  // Quoted, an empty text is "" and a null the --null text.
  Fixture f;
  f.options.quoteAll = true;
  f.options.header = false;
  f.options.nullText = "NULL";
  EXPECT_EQ(f.write("csv", {{text(""), null(), float8(2)}}), "\"\",NULL,\"2.00\"\r\n");
}

TEST(TsvWriter, EscapesTabsLineEndsAndBackslashes) {
  Fixture f;
  // The backslash is doubled too, otherwise a backslash followed by t in the data would read back
  // as a tab.
  EXPECT_EQ(f.write("tsv", {{text("a\tb\\c\nd\re"), int32(3), float8(0.5)}}),
            "NAME\tN\tPRICE\na\\tb\\\\c\\nd\\re\t3\t0.50\n");
}

TEST(JsonWriter, ArrayOfObjectsWithTypedValues) {
  Fixture f;
  // PRICE keeps its two decimals even as a JSON number, so 3.14159 becomes 3.14. The comma stands
  // between objects, with none after the last.
  EXPECT_EQ(
      f.write("json", {{text("q\"\\\x01"), int32(-2), float8(3.14159)}, {null(), null(), null()}}),
      "[\n{\"NAME\":\"q\\\"\\\\\\u0001\",\"N\":-2,\"PRICE\":3.14},\n"
      "{\"NAME\":null,\"N\":null,\"PRICE\":null}\n]\n");
  Fixture empty;
  // Without rows both brackets share one line, and the result is still a valid array.
  EXPECT_EQ(empty.write("json", {}), "[]\n");
}

TEST(JsonWriter, NdjsonExactAndNonFinite) {
  Fixture f;
  // Exact drops the rounding to the column's decimals: 0.1 stays 0.1, not 0.10. JSON has no
  // infinity, so that value becomes null.
  f.options.text.exact = true;
  EXPECT_EQ(
      f.write("ndjson", {{text("\x81"), int32(0), float8(0.1)},
                         {text(""), int32(1), float8(std::numeric_limits<double>::infinity())}}),
      "{\"NAME\":\"\xC3\xBC\",\"N\":0,\"PRICE\":0.1}\n"
      "{\"NAME\":\"\",\"N\":1,\"PRICE\":null}\n");
}

TEST(JsonWriter, RawBytesBecomeCodePointsOfTheSameNumber) {
  // Under cp437 byte 9B would be a cent sign; raw keeps the number, giving U+009B, a control
  // character that goes out escaped.
  Fixture f("raw");
  EXPECT_EQ(f.write("ndjson", {{text("\x9B"), int32(0), float8(0)}}),
            "{\"NAME\":\"\\u009b\",\"N\":0,\"PRICE\":0.00}\n");
}

TEST(MarkdownWriter, EscapesPipesAndAlignsNumbers) {
  Fixture f;
  f.options.nullText = "-";
  EXPECT_EQ(f.write("markdown", {{text("a|b\nc"), null(), float8(1)}}),
            "| NAME | N | PRICE |\n| --- | ---: | ---: |\n| a\\|b<br>c | - | 1.00 |\n");
  // Each line end one <br>, whichever it is; a CR alone is one too.
  EXPECT_EQ(
      f.write("markdown", {{text("1\r\n2\r3\n\r4\\"), null(), float8(1)}}),
      "| NAME | N | PRICE |\n| --- | ---: | ---: |\n| 1<br>2<br>3<br><br>4\\\\ | - | 1.00 |\n");
}

TEST(Formats, EveryFormatIsFoundByItsName) {
  // Comparing addresses demands the registry's own entry, so two formats sharing a name would fail
  // here.
  for (const FormatInfo& format : formats()) EXPECT_EQ(findFormat(format.name), &format);
  EXPECT_EQ(findFormat("xml"), nullptr);
}

}  // namespace
}  // namespace zuved::writers

namespace zuved::writers {
namespace {

// A name every output writes otherwise than the field has it is warned of
// once, and only for the columns chosen.
TEST(TableColumns, RenamedColumnsAreWarnedOfOnce) {
  // The third column's name is left empty on purpose, to get the made-up name. Its number in the
  // warning counts from 1.
  std::vector<zuved::Column> columns(3);
  columns[0].name = "A";
  columns[1].name = "A";
  const CodePage codePage = CodePage::load("cp437");
  // An empty list of names selects every column.
  const Table all = buildTable("T", columns, codePage, {});
  ASSERT_EQ(all.columns.size(), 3u);
  EXPECT_EQ(all.columns[1].name, "A_2");
  EXPECT_EQ(all.renamed, (std::vector<std::string>{
                             "column \"A\" is written as \"A_2\": another column has the same name",
                             "column 3 has no name and is written as \"column_3\""}));
  EXPECT_TRUE(buildTable("T", columns, codePage, {"a"}).renamed.empty());
}

}  // namespace
}  // namespace zuved::writers
