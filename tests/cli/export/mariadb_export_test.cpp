// The mysql script run by the client of a real MariaDB server, read back
// value for value against the CSV export, as the PostgreSQL load is.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "mariadb_server.h"
#include "read_back.h"
#include "run_zuved.h"
#include "sample_databases.h"
#include "sql_samples.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// Runs the zuved command line to turn sample databases into MySQL scripts, loads them into a
// MariaDB server shared by the suite, and compares what the tables then hold with the CSV export
// or with literal rows. exported() writes a script, load() feeds it to the client, and select()
// reads a table back as Rows. The directory, the server and the reason for its absence are static:
// they are set once before the first test, and each test is skipped when the server did not start.
// Tables stay on the server between tests, so each test loads a table name of its own.
class MariadbExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = freshDirectory("mariadb-export");
    awkwardValues().writeTo(dir_, kAwkwardFile);
    // The optional is built in place because MariadbServer has no move assignment, so an existing
    // optional could not take the result. The pointer around it lets TearDownTestSuite destroy the
    // server at a chosen moment instead of during static destruction.
    server_ = std::make_unique<std::optional<MariadbServer>>(MariadbServer::start(whyNot_));
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    // This tests the optional behind the pointer, not the pointer. A skip in SetUp keeps the test
    // body from running, which is why server() can dereference both without a check.
    if (!*server_) GTEST_SKIP() << "no MariaDB server for this test: " << whyNot_;
  }
  static const MariadbServer& server() { return **server_; }
  static std::string path(const char* name) { return (dir_ / name).string(); }

  // The script goes in as the client's standard input; with no arguments given, client() picks the
  // database "test".
  static CommandResult load(const std::string& script) { return server().client({}, script); }
  static std::string exported(const std::string& db, const char* name,
                              std::vector<std::string> extra = {}) {
    const std::string script = path(name);
    std::vector<std::string> args{"export",    db,      "-q",       "--format", "sql",
                                  "--dialect", "mysql", "--output", script};
    args.insert(args.end(), extra.begin(), extra.end());
    const CliResult r = runZuved(args);
    // The fatal ASSERT macros need a function returning void, so a failed export is only recorded
    // here and the script path is returned regardless.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return script;
  }

  // The rows of `columns` from `from` (in the order they went in, or as
  // `tail` orders them), each value as text or null, with separators that
  // no value holds (values hold tabs and line ends, which the client's own
  // output would escape).
  static Rows select(const std::string& from, const std::vector<std::string>& columns,
                     const std::set<size_t>& reals = {}, const std::string& tail = "") {
    // For one column N this builds SELECT CONCAT(IFNULL(CAST(`N` AS CHAR), '<null mark>'), 0x1e).
    // IFNULL is needed because CONCAT returns NULL as soon as one argument is NULL, which would
    // lose the whole row.
    std::string sql = "SELECT CONCAT(";
    for (size_t i = 0; i < columns.size(); ++i)
      sql += (i > 0 ? ", 0x1f, " : "") + std::string("IFNULL(CAST(`") + columns[i] +
             "` AS CHAR), '" + kNullMark + "')";
    sql += ", 0x1e) FROM " + from + " " + tail;
    const CommandResult r = server().client({"--batch", "--raw", "--skip-column-names", "-e", sql});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string text;
    // The client adds a line end after each row, so a row closes with 0x1e and "\n". The loop
    // keeps the 0x1e and drops that line end, which would otherwise start the first field of the
    // next row. A line end inside a value has no 0x1e before it and stays.
    for (size_t at = 0, end; (end = r.out.find("\x1e\n", at)) != std::string::npos; at = end + 2)
      text += r.out.substr(at, end - at) + "\x1e";
    return rowsFromSeparated(text, '\x1f', '\x1e', kNullMark, reals);
  }

  static fs::path dir_;
  static std::unique_ptr<std::optional<MariadbServer>> server_;
  static std::string whyNot_;
};
fs::path MariadbExport::dir_;
std::unique_ptr<std::optional<MariadbServer>> MariadbExport::server_;
std::string MariadbExport::whyNot_;

// The names expected in the MySQL table, in column order. MariaDB compares column names without
// regard to case, so NAME cannot stand beside name and arrives as NAME_2; the PostgreSQL test
// expects plain NAME.
const std::vector<std::string> kAwkwardColumns{"Na\"me", "semi;colon", "back\\slash", "K\xC3\xBCr",
                                               "name",   "NAME_2",     "N",           "PRICE",
                                               "RATE",   "DAY",        "AT"};

TEST_F(MariadbExport, ScriptLoadsEveryValueIntoTypedColumns) {
  const std::string db = path(kAwkwardFile);
  // This export is the reference: exact numbers, ISO dates and an explicit null mark give text
  // that can be matched with what the server returns.
  const CliResult csv =
      runZuved({"export", db, "-q", "--exact", "--dates", "iso", "--null", kNullMark});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  const CommandResult r = load(exported(db, "awkward.sql"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");

  EXPECT_EQ(select("`Q'uo\"te;x`", kAwkwardColumns, kAwkwardReals),
            rowsFromCsv(csv.out, kNullMark, kAwkwardReals));
  // The table name is a string literal here, so its single quote needs a backslash; between
  // backticks, as above, it needs none.
  EXPECT_EQ(select("information_schema.columns", {"column_name", "data_type"}, {},
                   "WHERE table_name = 'Q\\'uo\"te;x' ORDER BY ordinal_position"),
            (Rows{{"Na\"me", "text"},
                  {"semi;colon", "text"},
                  {"back\\slash", "text"},
                  {"K\xC3\xBCr", "text"},
                  {"name", "text"},
                  {"NAME_2", "text"},
                  {"N", "int"},
                  {"PRICE", "double"},
                  {"RATE", "double"},
                  {"DAY", "date"},
                  {"AT", "time"}}));
  // Typed: the 4-byte float holds the number shown; dates compare as dates.
  const CommandResult typed = server().client(
      {"--batch", "--skip-column-names", "-e",
       "SELECT `RATE` = 0.1, (SELECT max(`DAY`) FROM `Q'uo\"te;x`) > '1999-12-31' FROM "
       "`Q'uo\"te;x` WHERE `N` = 7"});
  // Both comparisons must hold: batch mode prints true as 1 and puts a tab between the columns.
  EXPECT_EQ(typed.out, "1\t1\n") << typed.err;

  // The schema command prints the script's CREATE TABLE alone.
  const CliResult schema = runZuved({"schema", db, "--sql", "mysql"});
  ASSERT_EQ(schema.exitCode, 0) << schema.err;
  // The leading line end ties the match to the start of a line, and the text after it shows that
  // the table is created before the transaction starts.
  EXPECT_NE(readFile(path("awkward.sql")).find("\n" + schema.out + "START TRANSACTION;\n"),
            std::string::npos);
}

// X holds one NaN and two infinities, and DAY holds two impossible dates, 023199 and 133199 (there
// is no month 13). Row 4 is valid throughout and shows that ordinary values pass unchanged.
TEST_F(MariadbExport, WhatADoubleOrDateCannotHoldIsNullWithOneWarningPerColumn) {
  maker::DatabaseBuilder made;
  made.number("N", 4);
  made.floating("X", 8, maker::kStorageFloat, 12, 2);
  made.date("DAY");
  const double inf = std::numeric_limits<double>::infinity();
  // Dates are written as month, day and two-digit year: 123199 comes back as 1999-12-31, and
  // 010100 below as 2000-01-01.
  made.row({1, std::nan(""), "123199"});
  made.row({2, inf, "023199"});  // no 31 February
  made.row({3, -inf, "133199"});
  made.row({4, 2.5, "010100"});
  made.endRecord();
  made.writeTo(dir_, "ODD.DBA");
  const std::string script = path("odd.sql");
  const CliResult r =
      runZuved({"export", path("ODD.DBA"), "-f", "sql", "--dialect", "mysql", "-q", "-o", script});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string prefix = "zuved: " + path("ODD.DBA") + ": column ";
  // The whole error output is compared, so a warning per row or an additional message would fail
  // the test. The warnings appear even though -q is given.
  EXPECT_EQ(r.err, prefix +
                       "\"X\": 1 NaN and 2 infinities went in as NULL (MySQL's DOUBLE holds "
                       "none)\n" +
                       prefix + "\"DAY\": 2 dates that are no calendar date went in as NULL\n");
  const CommandResult loaded = load(script);
  ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
  // The set {1} names X, the second column, as real, so its text is brought to canonical form
  // before the comparison.
  EXPECT_EQ(select("ODD", {"N", "X", "DAY"}, {1}), (Rows{{"1", std::nullopt, "1999-12-31"},
                                                         {"2", std::nullopt, std::nullopt},
                                                         {"3", std::nullopt, std::nullopt},
                                                         {"4", "2.5", "2000-01-01"}}));
}

TEST_F(MariadbExport, IfExistsDecidesWhatASecondRunDoes) {
  numbered(3).writeTo(dir_, "RERUN.DBA");
  const std::string db = path("RERUN.DBA");
  auto count = [&] {
    return server()
        .client({"--batch", "--skip-column-names", "-e", "SELECT count(*) FROM RERUN"})
        .out;
  };
  // No --if-exists is passed, so this script shows the default behaviour.
  const std::string fail = exported(db, "fail.sql");
  ASSERT_EQ(load(fail).exitCode, 0);
  // The table is there: the script stops at its CREATE TABLE, adding nothing.
  const CommandResult again = load(fail);
  EXPECT_NE(again.exitCode, 0);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
  EXPECT_EQ(count(), "3\n");
  const std::string append = exported(db, "append.sql", {"--if-exists", "append"});
  ASSERT_EQ(load(append).exitCode, 0);
  // Three rows from the first load and three appended.
  EXPECT_EQ(count(), "6\n");
  const std::string replace = exported(db, "replace.sql", {"--if-exists", "replace"});
  // The first run replaces the table of six rows and the second replaces the first run's result. A
  // count of 3 afterwards shows that neither run added to what was there.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(load(replace).exitCode, 0);
  EXPECT_EQ(count(), "3\n");
}

}  // namespace
}  // namespace zuved::test
