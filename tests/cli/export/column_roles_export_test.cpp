// What a column is comes from its field's type, the same in every output: a
// text field 8 wide holding "12/10/85" is text everywhere, a date field is
// a date wherever dates are typed (--dates iso, the workbook), a time field a
// time in the workbook, and a value that is no date or time stays as
// delivered.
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
using nlohmann::json;

// The columns, in order, and the two records.
const std::vector<std::string> kNames = {"LOOKS", "DAY", "AT", "CLOCK", "QTY", "COLOR"};

std::string makeDatabase() {
  const fs::path dir = freshDirectory("roles-export");
  maker::DatabaseBuilder db;
  db.text("LOOKS", 8);
  db.date("DAY");
  db.time("AT");
  db.text("CLOCK", 8);
  db.number("QTY", 2);
  db.choice("COLOR", {"Red", "Green"});
  db.row({"12/10/85", "121085", "093000", "09:30:00", 7, "Green"});
  db.row({"12/10/85", "023185", "250000", "25:00:00", -1, "Red"});  // no date, no time
  db.endRecord();
  db.writeTo(dir, "ROLES.DBA");
  return (dir / "ROLES.DBA").string();
}

const std::string& database() {
  static const std::string path = makeDatabase();
  return path;
}

std::vector<std::vector<std::string>> csvRows(const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"export", database(), "-q"};
  args.insert(args.end(), extra.begin(), extra.end());
  const CliResult r = runZuved(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::vector<std::string>> rows = parseCsv(r.out);
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

// One row per output: what each of the six columns holds in the first and
// the second record, as the output's own reader gives it.
struct Expected {
  const char* output;
  std::vector<std::string> first, second;
};

TEST(ColumnRolesExport, OneRuleInEveryOutput) {
  const std::vector<Expected> table = {
      {"csv",
       {"12/10/85", "12/10/85", "09:30:00", "09:30:00", "7", "Green"},
       {"12/10/85", "02/31/85", "25:00:00", "25:00:00", "-1", "Red"}},
      {"csv --dates iso",
       {"12/10/85", "1985-12-10", "09:30:00", "09:30:00", "7", "Green"},
       {"12/10/85", "02/31/85", "25:00:00", "25:00:00", "-1", "Red"}},
      {"csv --dates iso --date-order dmy",
       {"12/10/85", "1985-10-12", "09:30:00", "09:30:00", "7", "Green"},
       {"12/10/85", "02/31/85", "25:00:00", "25:00:00", "-1", "Red"}},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.output);
    std::vector<std::string> extra;
    if (std::string(e.output).find("--dates iso") != std::string::npos) {
      extra = {"--dates", "iso"};
      if (std::string(e.output).find("dmy") != std::string::npos)
        extra.insert(extra.end(), {"--date-order", "dmy"});
    }
    const auto rows = csvRows(extra);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], e.first);
    EXPECT_EQ(rows[1], e.second);
  }
}

TEST(ColumnRolesExport, JsonAndSqlTakeTheSameValues) {
  const CliResult j = runZuved({"export", database(), "-q", "-f", "json", "--dates", "iso"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  const json rows = json::parse(j.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["LOOKS"], "12/10/85");
  EXPECT_EQ(rows[0]["DAY"], "1985-12-10");
  EXPECT_EQ(rows[1]["DAY"], "02/31/85");
  EXPECT_EQ(rows[0]["CLOCK"], "09:30:00");
  EXPECT_EQ(rows[0]["QTY"], 7);

  // The SQL script holds the same values as the SQLite file: a date and a
  // time that are none are NULL there, the text that looks like one stays.
  const CliResult q = runZuved({"export", database(), "-q", "-f", "sql", "--dates", "iso"});
  ASSERT_EQ(q.exitCode, 0) << q.err;
  EXPECT_NE(q.out.find("('12/10/85', '1985-12-10', '09:30:00', '09:30:00', 7, 'Green')"),
            std::string::npos)
      << q.out;
  EXPECT_NE(q.out.find("('12/10/85', NULL, NULL, '25:00:00', -1, 'Red')"), std::string::npos)
      << q.out;

  const fs::path db = fs::path(database()).parent_path() / "roles.sqlite";
  fs::remove(db);
  const CliResult s =
      runZuved({"export", database(), "-q", "-f", "sqlite", "-o", db.string(), "--dates", "iso"});
  ASSERT_EQ(s.exitCode, 0) << s.err;
  const Rows got = sqliteRows(db.string(), "SELECT LOOKS, DAY, AT, CLOCK FROM ROLES");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (Cells{"12/10/85", "1985-12-10", "09:30:00", "09:30:00"}));
  EXPECT_EQ(got[1], (Cells{"12/10/85", std::nullopt, std::nullopt, "25:00:00"}));
  // The date that is no date and the time that is none are counted once.
  EXPECT_EQ(s.err, "zuved: " + database() +
                       ": column \"DAY\": 1 date that is no calendar date went in as NULL\n"
                       "zuved: " +
                       database() +
                       ": column \"AT\": 1 time that is no time of day went in as "
                       "NULL\n");
}

TEST(ColumnRolesExport, TheWorkbookTypesDatesAndTimesByTheirFields) {
  const fs::path book = fs::path(database()).parent_path() / "roles.xlsx";
  fs::remove(book);
  const CliResult r = runZuved({"export", database(), "-f", "xlsx", "-o", book.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("1 date was not a calendar date"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 time was not a time of day"), std::string::npos) << r.err;
  const CliResult dump = runProgram({"/usr/bin/python3", ZUVED_TEST_DUMP_WORKBOOK, book.string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  const json rows = json::parse(dump.out)["sheets"][0]["rows"];
  ASSERT_EQ(rows.size(), 3u);  // the header and two records
  auto cell = [&](size_t row, size_t column) {
    const json& c = rows[row][column];
    return c["t"].get<std::string>() + " " +
           (c["v"].is_string() ? c["v"].get<std::string>() : c["v"].dump());
  };
  const std::vector<std::string> first = {
      "s 12/10/85", "date 1985-12-10", "time 09:30:00", "s 09:30:00", "n 7", "s Green"};
  const std::vector<std::string> second = {"s 12/10/85", "s 02/31/85", "s 25:00:00",
                                           "s 25:00:00", "n -1",       "s Red"};
  for (size_t c = 0; c < kNames.size(); ++c) {
    SCOPED_TRACE(kNames[c]);
    EXPECT_EQ(cell(1, c), first[c]);
    EXPECT_EQ(cell(2, c), second[c]);
  }
}

}  // namespace
}  // namespace zuved::test
