// The workbook writer on its own: sheet names, cell texts, and a table
// continued on further sheets (with a small row limit in place of a
// worksheet's million rows).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "format_registry.h"
#include "run_zuved.h"
#include "sample_databases.h"
#include "workbook_text.h"

namespace zuved::writers {

using table::OutputColumn;
using table::Table;

namespace {

namespace fs = std::filesystem;

// One SheetNames serves the whole list, so the cases depend on their order: each name handed out
// counts as taken for the later ones. A name is at most 31 characters long, and a suffix is fitted
// in by cutting the name further: the second run of 40 L keeps 29 of them plus "_2", and part 12
// keeps 26 plus the five characters of " (12)". "History" gets "_2" though no case before it used
// that name, so it must count as taken from the start.
TEST(SheetNames, AreCutReplacedAndMadeUnique) {
  SheetNames names;
  const std::string long40(40, 'L');
  struct Case {
    std::string table;
    unsigned part;
    std::string name;
  } cases[] = {
      {"ORDERS", 1, "ORDERS"},
      {"orders", 1, "orders_2"},  // names differ only in case: the same
      {"ORDERS", 2, "ORDERS (2)"},
      {"a[b]c:d*e?f/g\\h", 1, "a_b_c_d_e_f_g_h"},
      {"'quoted'", 1, "_quoted_"},
      {long40, 1, std::string(31, 'L')},
      {long40, 1, std::string(29, 'L') + "_2"},
      {std::string(31, 'L'), 12, std::string(26, 'L') + " (12)"},
      {"\xC3\xBC\xC3\xBC", 1, "\xC3\xBC\xC3\xBC"},
      {std::string("bad\xFF") + "byte", 1, "bad_byte"},
      {"", 1, "Sheet"},
      {"History", 1, "History_2"},
  };
  for (const Case& c : cases) EXPECT_EQ(names.add(c.table, c.part), c.name) << c.table;

  // Cut at a character's end, not inside it.
  SheetNames wide;
  // A fresh SheetNames, so no suffix takes up room. The text is 40 characters in 80 bytes;
  // counting characters, 31 remain, which are 62 bytes. A cut made by bytes would give another
  // length.
  std::string umlauts;
  for (int i = 0; i < 40; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(utf8Length(wide.add(umlauts, 1)), 31u);
}

// In a workbook's XML, "_x", four hex digits and "_" stand for one character, so a text that
// happens to look like that has its first underscore written as "_x005F_". "_x12_" has too few
// digits and "_xZZZZ_" no hex digits, so both stay. The NUL case gives its length of 6, since the
// string would otherwise end at the NUL.
TEST(CellText, EscapesOnlyWhatWouldReadBackChanged) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"plain", "plain"},
      {"_x0041_", "_x005F_x0041_"},
      {"a_x00e9_b_x12_", "a_x005F_x00e9_b_x12_"},
      {"_xZZZZ_", "_xZZZZ_"},
      {std::string("nul\0in", 6), "nul_x0000_in"},
      {"\x01\r\n", "\x01\r\n"},  // left for the library, which escapes them
      {"=1+2", "=1+2"},
  };
  for (const Case& c : cases) {
    // The call appends, so each case needs an empty string of its own. False means that nothing
    // was cut off.
    std::string out;
    EXPECT_FALSE(appendCellText(c.text, out));
    EXPECT_EQ(out, c.written) << c.text;
  }
  std::string out;
  // With a limit of 2, the three two-byte characters are cut to two, four bytes in all, and the
  // result is true. The limit counts characters, not bytes.
  EXPECT_TRUE(appendCellText("\xC3\xBC\xC3\xBC\xC3\xBC", out, 2));
  EXPECT_EQ(out, "\xC3\xBC\xC3\xBC");
}

// A writer of a workbook of its own, its rows numbered.
TEST(XlsxWriter, ContinuesATableOnFurtherSheetsWithTheHeaderRepeated) {
  const fs::path dir = test::freshDirectory("xlsx-writer");
  const fs::path book = dir / "split.xlsx";
  // The table's columns point at these two, so they have to outlive every use of the table.
  zuved::Column name, n;
  name.name = "NAME";
  name.kind = zuved::ValueKind::String;
  name.width = 6;
  n.name = "N";
  n.kind = zuved::ValueKind::Int32;
  Table table;
  table.name = "T";
  table.columns = {OutputColumn{"NAME", &name, 0}, OutputColumn{"N", &n, 1}};
  const CodePage codePage = CodePage::load("cp437");
  WriterOptions options;
  options.text.codePage = &codePage;
  // Five rows at two a sheet make sheets of 2, 2 and 1 data rows, since the repeated header counts
  // towards the limit on each.
  options.sheetRows = 3;  // the header and two rows
  WriterTarget target;
  target.path = book;
  auto writer = findFormat("xlsx")->make(options, target);
  writer->begin(table);
  // All strings are in place before a Value refers to one, so no push_back can move them while
  // rows are being written.
  std::vector<std::string> texts;
  for (int i = 0; i < 5; ++i) texts.push_back("R" + std::to_string(i));
  for (int i = 0; i < 5; ++i) {
    zuved::Value values[2];
    values[0].type = zuved::Value::Type::String;
    values[0].text = texts[i];
    values[1].type = zuved::Value::Type::Int32;
    values[1].i32 = i;
    zuved::Row row;
    row.index = static_cast<uint32_t>(i);
    // The row only views the local array, which is gone after this pass through the loop.
    row.values = values;
    writer->row(row);
  }
  EXPECT_FALSE(fs::exists(book));  // only once finished
  writer->finish();
  EXPECT_EQ(writer->summaryNote(), "; 3 sheets: \"T\", \"T (2)\", \"T (3)\"");
  // The writer is destroyed before another process opens the book.
  writer.reset();

  const test::CliResult r =
      test::runProgram({"/usr/bin/python3", ZUVED_TEST_DUMP_WORKBOOK, book.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json wb = nlohmann::json::parse(r.out);
  ASSERT_EQ(wb["sheets"].size(), 3u);
  // Counts on across the sheets, so a row lost, doubled or swapped at a sheet's end shifts what
  // follows and shows up.
  int next = 0;
  for (size_t s = 0; s < 3; ++s) {
    const nlohmann::json& sheet = wb["sheets"][s];
    SCOPED_TRACE(sheet["name"]);
    EXPECT_EQ(sheet["name"], s == 0 ? "T" : "T (" + std::to_string(s + 1) + ")");
    EXPECT_EQ(sheet["freeze"], "A2");
    const nlohmann::json& rows = sheet["rows"];
    // Header included: 3, 3 and 2 rows. The filter has to shrink with them, so the last sheet
    // expects A1:B2.
    ASSERT_EQ(rows.size(), s < 2 ? 3u : 2u);
    EXPECT_EQ(sheet["filter"], "A1:B" + std::to_string(rows.size()));
    EXPECT_EQ(rows[0][0]["v"], "NAME");
    EXPECT_EQ(rows[0][1]["v"], "N");
    for (size_t k = 1; k < rows.size(); ++k, ++next) {
      EXPECT_EQ(rows[k][0]["v"], "R" + std::to_string(next));
      EXPECT_EQ(rows[k][1]["v"], next);
    }
  }
  EXPECT_EQ(next, 5);
}

// A number cell holds the shortest text that reads back to its double, on
// every sheet of the book; 16 digits would make the first two 0.3 and
// 1234567.890123457.
TEST(XlsxWriter, NumberCellsReadBackToTheSameDouble) {
  const fs::path book = test::freshDirectory("xlsx-exact") / "exact.xlsx";
  zuved::Column f;
  f.name = "F";
  f.kind = zuved::ValueKind::Float8;
  Table table;
  table.name = "T";
  table.columns = {OutputColumn{"F", &f, 0}};
  const CodePage codePage = CodePage::load("cp437");
  WriterOptions options;
  options.text.codePage = &codePage;
  // Eight values at three a sheet spread over three sheets as 3, 3 and 2.
  options.sheetRows = 4;  // the header and three rows
  WriterTarget target;
  target.path = book;
  // Besides values that need 17 digits, these take in the ends of the range: the smallest normal
  // magnitude, the smallest subnormal and the largest finite double. The last literal, 2^53 + 1,
  // has no double of its own and is already 9007199254740992 here, so that is what must come back.
  const std::vector<double> values = {0.30000000000000004,
                                      1234567.8901234567,
                                      0.1,
                                      -2.2250738585072014e-308,
                                      5e-324,
                                      1.7976931348623157e308,
                                      123456789012345678.0,
                                      9007199254740993.0};
  auto writer = findFormat("xlsx")->make(options, target);
  writer->begin(table);
  for (size_t i = 0; i < values.size(); ++i) {
    zuved::Value v;
    v.type = zuved::Value::Type::Float8;
    v.f64 = values[i];
    zuved::Row row;
    row.index = static_cast<uint32_t>(i);
    row.values = std::span<const zuved::Value>(&v, 1);
    writer->row(row);
  }
  writer->finish();
  EXPECT_TRUE(writer->warnings().empty());
  writer.reset();

  const test::CliResult r =
      test::runProgram({"/usr/bin/python3", ZUVED_TEST_DUMP_WORKBOOK, book.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json wb = nlohmann::json::parse(r.out);
  // Joins the sheets' data rows into one list in sheet order, leaving out each header, so that it
  // lines up with the values written.
  std::vector<double> readBack;
  for (const nlohmann::json& sheet : wb["sheets"])
    for (size_t k = 1; k < sheet["rows"].size(); ++k)
      readBack.push_back(sheet["rows"][k][0]["v"].get<double>());
  ASSERT_EQ(readBack.size(), values.size());
  // Compared exactly, with no tolerance: one differing bit in a finite nonzero value is a failure.
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(readBack[i], values[i]) << i;
}

// A writer dropped without finish() must leave neither the book nor any temporary file in the
// target's directory.
TEST(XlsxWriter, UnfinishedLeavesNothingBehind) {
  const fs::path dir = test::freshDirectory("xlsx-unfinished");
  const CodePage codePage = CodePage::load("cp437");
  WriterOptions options;
  options.text.codePage = &codePage;
  WriterTarget target;
  target.path = dir / "never.xlsx";
  Table table;
  table.name = "EMPTY";
  // The writer is a temporary: it is destroyed at the end of this statement, after begin() and
  // before the directory is looked at.
  findFormat("xlsx")->make(options, target)->begin(table);
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace zuved::writers
