// Workbooks written by `zuved export -f xlsx`, read back with openpyxl and
// compared cell by cell with the CSV export of the same databases.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "read_back.h"
#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;
using maker::Cell;
using nlohmann::json;

// The workbook as the reading script prints it.
json readWorkbook(const fs::path& book) {
  const CliResult r = runProgram({"/usr/bin/python3", ZUVED_TEST_DUMP_WORKBOOK, book.string()});
  if (r.exitCode != 0) ADD_FAILURE() << "cannot read " << book << ": " << r.err;
  return r.exitCode == 0 ? json::parse(r.out) : json::object();
}

// Every cell of `sheet` against the CSV of the same table: the header as
// text, numbers by value, dates and times by their ISO text, text exactly,
// an empty cell where CSV has an empty field.
void expectSameCells(const json& sheet, const std::vector<std::vector<std::string>>& csv) {
  const json& rows = sheet["rows"];
  ASSERT_EQ(rows.size(), csv.size()) << sheet["name"];
  for (size_t r = 0; r < csv.size(); ++r) {
    ASSERT_EQ(rows[r].size(), csv[r].size()) << "row " << r;
    for (size_t c = 0; c < csv[r].size(); ++c) {
      SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
      const json& cell = rows[r][c];
      const std::string& want = csv[r][c];
      if (cell.is_null()) {
        EXPECT_EQ(want, "");
        continue;
      }
      const std::string type = cell["t"];
      if (type == "n") {
        EXPECT_EQ(cell["v"].get<double>(), std::stod(want));
      } else {
        ASSERT_TRUE(type == "s" || type == "date" || type == "time") << type;
        EXPECT_EQ(cell["v"].get<std::string>(), want);
      }
    }
  }
}

std::vector<std::string> column(const json& sheet, size_t c, const char* what) {
  std::vector<std::string> out;
  for (const json& row : sheet["rows"])
    out.push_back(row[c].is_null() ? "" : row[c][what].get<std::string>());
  return out;
}

class XlsxExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = freshDirectory("xlsx");
    allTypes().writeTo(dir_, "ALL.DBA");
    maker::DatabaseBuilder texts;
    texts.text("NOTE", 20);
    texts.date("DAY");
    texts.time("AT");
    texts.row({"=1+2", "311299", "246000"});           // no formula; no time of day
    texts.row({"_x0041_ stays", "310299", "000000"});  // no 31 February
    texts.row({std::string("a\x01") + "b\tc", Cell::empty(), "235959"});
    texts.row({"  padded  ", "290200", Cell::empty()});
    texts.endRecord();
    texts.writeTo(dir_, "TEXTS.DBA");
  }
  static std::string path(const std::string& name) { return (dir_ / name).string(); }
  static std::vector<std::vector<std::string>> csvOf(const std::string& db) {
    const CliResult r =
        runZuved({"export", path(db), "-q", "--exact", "--dates", "iso", "--date-order", "dmy"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return parseCsv(r.out);
  }
  static fs::path dir_;
};
fs::path XlsxExport::dir_;

TEST_F(XlsxExport, EveryCellMatchesTheCsvExport) {
  for (const char* db : {"ALL.DBA", "TEXTS.DBA"}) {
    SCOPED_TRACE(db);
    const fs::path book = dir_ / (std::string(db) + ".xlsx");
    const CliResult r =
        runZuved({"export", path(db), "-f", "xlsx", "-o", book.string(), "--date-order", "dmy"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json wb = readWorkbook(book);
    ASSERT_EQ(wb["sheets"].size(), 1u);
    expectSameCells(wb["sheets"][0], csvOf(db));
  }
}

TEST_F(XlsxExport, CellsAreTypedWithTheColumnsFormats) {
  const fs::path book = dir_ / "typed.xlsx";
  const CliResult r = runZuved(
      {"export", path("ALL.DBA"), "-f", "xlsx", "-o", book.string(), "--date-order", "dmy"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find(": 3 records exported;"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; sheet \"ALL\"\n"), std::string::npos) << r.err;
  const json sheet = readWorkbook(book)["sheets"][0];
  EXPECT_EQ(sheet["name"], "ALL");
  EXPECT_EQ(sheet["freeze"], "A2");
  EXPECT_EQ(sheet["filter"], "A1:N4");
  EXPECT_EQ(sheet["bold"], json(std::vector<bool>(14, true)));
  // Data rows only: 1 to 3. Columns as allTypes() defines them.
  struct Case {
    size_t column;
    const char* type;
    const char* format;
  } cases[] = {
      {0, "s", "General"},        {1, "n", "General"},      {3, "n", "General"},
      {4, "n", "0.00"},           {5, "n", "0.000"},        {6, "n", "0"},
      {7, "s", "General"},        {10, "s", "General"},  // digit strings stay text
      {11, "date", "yyyy-mm-dd"}, {12, "time", "hh:mm:ss"}, {13, "s", "General"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const json& cell = sheet["rows"][1][c.column];
    ASSERT_FALSE(cell.is_null());
    EXPECT_EQ(cell["t"], c.type);
    EXPECT_EQ(cell["f"], c.format);
  }
  // The float cell holds the stored value, not the two decimals it shows.
  EXPECT_DOUBLE_EQ(sheet["rows"][3][4]["v"].get<double>(), -3.14159);
  EXPECT_EQ(column(sheet, 12, "v"), (std::vector<std::string>{"AT", "23:59:59", "", "12:00:00"}));
  // Widths follow the display widths: NAME (16) wider than SMALL (4), none past the cap.
  const std::vector<double> widths = sheet["widths"];
  EXPECT_GT(widths[0], widths[2]);
  for (double w : widths) EXPECT_LE(w, 61.0);
}

TEST_F(XlsxExport, DatesThatAreNoCalendarDatesStayTextAndAreCounted) {
  const fs::path book = dir_ / "texts.xlsx";
  const CliResult r = runZuved(
      {"export", path("TEXTS.DBA"), "-f", "xlsx", "-o", book.string(), "--date-order", "dmy"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("1 date was not a calendar date and stayed as delivered"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("1 time was not a time of day and stayed as delivered"), std::string::npos)
      << r.err;
  const json sheet = readWorkbook(book)["sheets"][0];
  EXPECT_EQ(column(sheet, 0, "t"), (std::vector<std::string>{"s", "s", "s", "s", "s"}));
  EXPECT_EQ(column(sheet, 1, "t"), (std::vector<std::string>{"s", "date", "s", "", "date"}));
  EXPECT_EQ(column(sheet, 1, "v"),
            (std::vector<std::string>{"DAY", "1999-12-31", "31/02/99", "", "2000-02-29"}));
  EXPECT_EQ(column(sheet, 2, "t"), (std::vector<std::string>{"s", "s", "time", "time", ""}));
}

TEST_F(XlsxExport, SeveralDatabasesGoIntoOneBookUnderSheetNamesItMayHold) {
  const fs::path other = dir_ / "other";
  fs::create_directories(other);
  const std::string longName = "A_DATABASE_NAME_LONGER_THAN_A_SHEET_MAY_BE";
  numbered(2).writeTo(dir_, longName + ".DBA");
  numbered(3).writeTo(dir_, "Q[1]*what?.DBA");
  numbered(1).writeTo(other, "ALL.DBA");  // the same name as the first
  const fs::path book = dir_ / "book.xlsx";
  const CliResult r =
      runZuved({"export", path("ALL.DBA"), path(longName + ".DBA"), path("Q[1]*what?.DBA"),
                (other / "ALL.DBA").string(), "-f", "xlsx", "-o", book.string(), "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json wb = readWorkbook(book);
  std::vector<std::string> names;
  for (const json& s : wb["sheets"]) names.push_back(s["name"]);
  EXPECT_EQ(names,
            (std::vector<std::string>{"ALL", longName.substr(0, 31), "Q_1__what_", "ALL_2"}));
  ASSERT_EQ(wb["sheets"].size(), 4u);
  EXPECT_EQ(wb["sheets"][2]["rows"].size(), 4u);
  expectSameCells(wb["sheets"][3],
                  parseCsv(runZuved({"export", (other / "ALL.DBA").string(), "-q"}).out));
}

TEST_F(XlsxExport, AFailedExportWritesNoBook) {
  damagedSecondRecord().writeTo(dir_, "DAMAGED.DBA");
  const fs::path book = dir_ / "kept.xlsx";
  {
    std::FILE* f = std::fopen(book.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("before", f);
    std::fclose(f);
  }
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{path("ALL.DBA"), path("DAMAGED.DBA")}, 3},
      {{path("ALL.DBA"), path("MISSING.DBA")}, 2},
      // Bytes that are not UTF-8 cannot go into a workbook as they are: a
      // refused text, as for any output that fails while being written.
      {{path("ALL.DBA"), "--encoding", "raw", path("CP.DBA")}, 4},
  };
  codePageText().writeTo(dir_, "CP.DBA");
  for (const Case& c : cases) {
    std::vector<std::string> args{"export", "-f", "xlsx", "-o", book.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = runZuved(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(book.string() + " was not written"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(book.string()), "before");
  }
  // With --partial the book takes what was read of the damaged database
  // and goes on with the next, and the export still says it fell short.
  const CliResult partial =
      runZuved({"export", "-f", "xlsx", "-o", book.string(), "-q", "--partial", "--date-order",
                "dmy", path("DAMAGED.DBA"), path("ALL.DBA")});
  EXPECT_EQ(partial.exitCode, 3) << partial.err;
  EXPECT_NE(partial.err.find("what was read is in " + book.string() + " (--partial)"),
            std::string::npos)
      << partial.err;
  const json wb = readWorkbook(book);
  ASSERT_EQ(wb["sheets"].size(), 2u);
  EXPECT_EQ(wb["sheets"][0]["rows"].size(), 2u);  // the header and the first record
  expectSameCells(wb["sheets"][1], csvOf("ALL.DBA"));
  fs::remove(book);

  // Standard output here is a pipe, in which a workbook cannot be finished.
  const CliResult piped = runZuved({"export", "-f", "xlsx", "-o", "/dev/stdout", path("ALL.DBA")});
  EXPECT_EQ(piped.exitCode, 2);
  EXPECT_EQ(piped.out, "");
  EXPECT_NE(piped.err.find("cannot write a workbook into a pipe"), std::string::npos) << piped.err;
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace zuved::test
