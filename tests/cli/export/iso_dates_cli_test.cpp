// --dates iso through the command: the same ISO text in every text format,
// times unchanged, a date that is no calendar date left alone and counted;
// the SQL outputs type their dates whatever --dates says, and a date that
// is no calendar date goes in there as NULL, counted by column.
#include <gtest/gtest.h>

#include <filesystem>

#include "read_back.h"
#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

class IsoDatesCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = freshDirectory("iso-dates");
    maker::DatabaseBuilder db;
    // Text shown wider than it is stored: not a date column, never rewritten.
    // (Text stored and shown 8 wide is described exactly like a date.)
    db.text("WORD", 8, 10);
    db.date("DAY");
    db.time("AT");
    db.row({"31/12/99", "311299", "235959"});
    db.row({"x", "290200", "000000"});
    db.row({"y", "290201", "120000"});  // 2001 has no 29 February
    db.row({"z", maker::Cell::empty(), "010203"});
    db.endRecord();
    db.writeTo(dir_, "DATES.DBA");
  }
  static std::string path(const char* name) { return (dir_ / name).string(); }
  static CliResult run(std::vector<std::string> extra) {
    std::vector<std::string> args{"export", path("DATES.DBA"), "-q", "--dates",
                                  "iso",    "--date-order",    "dmy"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runZuved(args);
  }
  static fs::path dir_;
};
fs::path IsoDatesCli::dir_;

constexpr const char kWarning[] = "1 date was not a calendar date and stayed as delivered";

TEST_F(IsoDatesCli, EveryTextFormatGetsTheSameDates) {
  struct Case {
    const char* format;
    std::vector<std::string> expectedParts;
  } cases[] = {
      {"csv",
       {"WORD,DAY,AT\r\n31/12/99,1999-12-31,23:59:59\r\nx,2000-02-29,00:00:00\r\ny,29/02/"
        "01,12:00:00\r\nz,,01:02:03\r\n"}},
      {"tsv", {"31/12/99\t1999-12-31\t23:59:59\n", "y\t29/02/01\t12:00:00\n"}},
      {"json",
       {"\"DAY\":\"1999-12-31\",\"AT\":\"23:59:59\"", "\"DAY\":\"2000-02-29\"",
        "\"DAY\":\"29/02/01\"", "\"DAY\":null"}},
      {"ndjson", {"\"DAY\":\"1999-12-31\"", "\"DAY\":\"29/02/01\""}},
      {"markdown", {"1999-12-31", "2000-02-29", "29/02/01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const CliResult r = run({"--format", c.format});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& part : c.expectedParts)
      EXPECT_NE(r.out.find(part), std::string::npos) << r.out;
    EXPECT_EQ(r.err, std::string("zuved: ") + path("DATES.DBA") + ": " + kWarning + "\n");
  }
}

constexpr const char kNullWarning[] =
    "column \"DAY\": 1 date that is no calendar date went in as NULL\n";

TEST_F(IsoDatesCli, SqlOutputsTypeTheDatesWithOrWithoutDatesIso) {
  for (const bool iso : {true, false}) {
    SCOPED_TRACE(iso ? "--dates iso" : "delivered");
    auto exported = [&](std::vector<std::string> args) {
      if (iso) return run(args);
      std::vector<std::string> all{"export", path("DATES.DBA"), "-q", "--date-order", "dmy"};
      all.insert(all.end(), args.begin(), args.end());
      return runZuved(all);
    };
    const std::string out = path("dates.sqlite");
    fs::remove(out);
    CliResult r = exported({"--format", "sqlite", "--output", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "zuved: " + path("DATES.DBA") + ": " + kNullWarning);
    EXPECT_EQ(sqliteRows(out, "SELECT * FROM \"DATES\" ORDER BY rowid"),
              (Rows{{"31/12/99", "1999-12-31", "23:59:59"},
                    {"x", "2000-02-29", "00:00:00"},
                    {"y", std::nullopt, "12:00:00"},
                    {"z", std::nullopt, "01:02:03"}}));
    r = exported({"--format", "sql"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("('31/12/99', '1999-12-31', '23:59:59'),\n('x', '2000-02-29', "
                         "'00:00:00'),\n('y', NULL, '12:00:00'),\n('z', NULL, '01:02:03');"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "zuved: " + path("DATES.DBA") + ": " + kNullWarning);
  }
}

TEST_F(IsoDatesCli, OrderAndPivotComeFromTheOptions) {
  // Read as ymd, 31/12/99 and 29/02/00 are no dates, 29/02/01 is 2029-02-01.
  CliResult r = runZuved({"export", path("DATES.DBA"), "-q", "--dates", "iso", "--date-order",
                          "ymd", "--no-header", "--columns", "DAY"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "31/12/99\r\n29/02/00\r\n2029-02-01\r\n\"\"\r\n");
  EXPECT_NE(r.err.find("2 dates were not"), std::string::npos) << r.err;
  r = run({"--century-pivot", "0", "--no-header", "--columns", "DAY"});
  EXPECT_EQ(r.out, "1999-12-31\r\n29/02/00\r\n29/02/01\r\n\"\"\r\n");  // 1900 was no leap year
  r = run({"--century-pivot", "100", "--no-header", "--columns", "DAY"});
  EXPECT_EQ(r.out, "2099-12-31\r\n2000-02-29\r\n29/02/01\r\n\"\"\r\n");
  // Without --dates iso the dates stay as delivered and nothing is counted.
  r = runZuved({"export", path("DATES.DBA"), "-q", "--no-header", "--columns", "DAY"});
  EXPECT_EQ(r.out, "31/12/99\r\n29/02/00\r\n29/02/01\r\n\"\"\r\n");
  EXPECT_EQ(r.err, "");
  r = runZuved({"export", path("DATES.DBA"), "--dates", "iso", "--date-order", "myd"});
  EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
}  // namespace zuved::test
