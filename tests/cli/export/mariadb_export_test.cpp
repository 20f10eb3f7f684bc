// The mysql script run by the client of a real MariaDB server, read back
// value for value against the CSV export, as the PostgreSQL load is.
#include <gtest/gtest.h>

#include <signal.h>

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

  static CommandResult load(const std::string& script) { return server().client({}, script); }
  // `made` written as `name` in a directory of its own, which names its table.
  static std::string database(const maker::DatabaseBuilder& made, const std::string& name) {
    const fs::path dir = dir_ / name;
    fs::create_directories(dir);
    made.writeTo(dir, name + ".DBA");
    return (dir / (name + ".DBA")).string();
  }
  static std::string query(const std::string& sql) {
    const CommandResult r = server().client({"--batch", "--skip-column-names", "-e", sql});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  static std::string count(const std::string& table) {
    return query("SELECT count(*) FROM `" + table + "`");
  }
  static bool tableExists(const std::string& table) {
    return query(
               "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'test' "
               "AND table_name = '" +
               table + "'") == "1\n";
  }
  static std::string exported(const std::string& db, const char* name,
                              std::vector<std::string> extra = {}) {
    const std::string script = path(name);
    std::vector<std::string> args{"export",    db,      "-q",       "--format", "sql",
                                  "--dialect", "mysql", "--output", script};
    args.insert(args.end(), extra.begin(), extra.end());
    const CliResult r = runZuved(args);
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

// --db: the rows straight into the server, in INSERTs of many rows, as
// the script would have put them there: the same values and column types,
// whether the rows are formatted on this thread or on several.
TEST_F(MariadbExport, DbLoadsWhatTheScriptLoads) {
  const std::string db = path(kAwkwardFile);
  ASSERT_EQ(load(exported(db, "viascript.sql", {"--table", "viascript"})).exitCode, 0);
  const std::string columns =
      "SELECT column_name, column_type FROM information_schema.columns WHERE table_name = '";
  for (const char* threads : {"1", "4"}) {
    const std::string table = std::string("direct") + threads;
    const CliResult r = runZuved(
        {"export", db, "-q", "--db", server().url(), "--table", table, "--threads", threads});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("\"NAME\" is written as \"NAME_2\""), std::string::npos) << r.err;
    EXPECT_EQ(select(table, kAwkwardColumns, kAwkwardReals),
              select("viascript", kAwkwardColumns, kAwkwardReals));
    EXPECT_EQ(query(columns + table + "' ORDER BY ordinal_position"),
              query(columns + "viascript' ORDER BY ordinal_position"));
  }
  // Many rows cut into several statements arrive whole and in order.
  const std::string many = database(numbered(60000), "MANY");
  const CliResult r = runZuved({"export", many, "-q", "--db", server().url()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(query("SELECT count(*), sum(N), min(NAME), max(NAME) FROM MANY"),
            "60000\t1799970000\tR0\tR9999\n");
  // zuved sql takes the server as well, its result a table.
  const CliResult q = runZuved({"sql", "SELECT N FROM MANY WHERE N < 10", many, "-q", "--db",
                                server().url(), "--table", "queried"});
  ASSERT_EQ(q.exitCode, 0) << q.err;
  EXPECT_EQ(count("queried"), "10\n");
}

// Each table is a transaction of its own (the server commits at every
// CREATE TABLE): a table that fails leaves nothing of itself behind, the
// tables before it stay; --if-exists decides what a table already there
// gets.
TEST_F(MariadbExport, DbCommitsTableByTable) {
  const std::string one = database(numbered(3), "ONE");
  const std::string two = database(numbered(5), "TWO");
  const std::string three = database(numbered(2), "THREE");
  CliResult r = runZuved({"export", one, two, "-q", "--db", server().url()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(count("ONE") + count("TWO"), "3\n5\n");

  r = runZuved({"export", three, two, "-q", "--db", server().url()});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_NE(r.err.find("table \"TWO\" of mysql://root@localhost/test"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the tables loaded before it stay committed"), std::string::npos) << r.err;
  EXPECT_EQ(count("THREE") + count("TWO"), "2\n5\n");

  ASSERT_EQ(runZuved({"export", one, two, "-q", "--db", server().url(), "--if-exists", "append"})
                .exitCode,
            0);
  EXPECT_EQ(count("ONE") + count("TWO"), "6\n10\n");
  ASSERT_EQ(runZuved({"export", one, two, "-q", "--db", server().url(), "--if-exists", "replace"})
                .exitCode,
            0);
  EXPECT_EQ(count("ONE") + count("TWO"), "3\n5\n");

  // A table that fails part-way (a damaged record) is gone again; one it
  // was to replace stays as it was.
  const std::string hurt = database(splitTable(50, TableEnd::Damaged, 30), "HURT");
  r = runZuved({"export", hurt, "-q", "--db", server().url()});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_FALSE(tableExists("HURT"));
  r = runZuved(
      {"export", hurt, "-q", "--db", server().url(), "--table", "TWO", "--if-exists", "replace"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(count("TWO"), "5\n");
  // No table of the load's own is left behind.
  EXPECT_EQ(query("SELECT count(*) FROM information_schema.tables WHERE table_name LIKE 'zuved-%'"),
            "0\n");
}

TEST_F(MariadbExport, DbServerErrorNamesTheTableAndTheRecord) {
  query("CREATE TABLE CHECKED (NAME text, N tinyint)");
  // 0 to 127 fit; record 129 holds 128.
  const CliResult r = runZuved({"export", database(numbered(400), "CHECKED"), "-q", "--db",
                                server().url(), "--if-exists", "append"});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_NE(r.err.find("CHECKED.DBA: table \"CHECKED\" of mysql://root@localhost/test"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(": record 129: Out of range value for column 'N' at row 129"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(count("CHECKED"), "0\n");
  EXPECT_TRUE(tableExists("CHECKED"));  // not this run's to drop
}

// A password, from the URL or from MYSQL_PWD, is never shown: not in the
// summary, not in an error, not when the connection fails.
TEST_F(MariadbExport, DbNeverShowsAPassword) {
  const std::string db = database(numbered(2), "SECRET");
  query("CREATE USER loader IDENTIFIED BY 'Pw-right:1'; GRANT ALL ON test.* TO loader");
  CliResult r = runZuved({"export", db, "--db", server().url("loader", "Pw-right:1")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("2 records exported"), std::string::npos) << r.err;
  EXPECT_EQ(count("SECRET"), "2\n");
  // MYSQL_PWD when the URL holds none.
  r = runZuved({"export", db, "-q", "--db", server().url("loader"), "--if-exists", "append"},
               {"MYSQL_PWD=Pw-right:1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(count("SECRET"), "4\n");

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int exitCode;
    std::string says;
  };
  const std::vector<Case> cases{
      {{"export", db, "--db", server().url("loader", "Pw-right:1")},
       {},
       4,
       "mysql://loader:***@localhost/test"},  // the table is there
      {{"export", db, "--db", server().url("loader", "Pw-wrong-2")},
       {},
       2,
       "cannot connect to mysql://loader:***@localhost/test"},
      {{"export", db, "--db", server().url("loader")},
       {"MYSQL_PWD=Pw-wrong-3"},
       2,
       "(using password: YES)"},
      {{"sql", "SELECT 1", db, "--db", server().url("loader", "Pw-wrong-2")},
       {},
       2,
       "Access denied for user 'loader'"},
  };
  for (const Case& c : cases) {
    r = runZuved(c.args, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const std::string all = r.out + r.err;
    EXPECT_NE(all.find(c.says), std::string::npos) << all;
    for (const char* secret : {"Pw-right", "Pw-wrong"})
      EXPECT_EQ(all.find(secret), std::string::npos) << all;
  }
}

// A signal while the rows go in: the table's rows are rolled back and the
// table this run made is dropped; the command ends by the signal.
TEST_F(MariadbExport, DbStoppedBySignalCommitsNothing) {
  const std::string big = database(numbered(300000), "BIG");
  for (const auto& [sig, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(sig);
    bool partWay = false;
    for (int attempt = 0; attempt < 5 && !partWay; ++attempt) {
      const Background exp = startProgram(
          {ZUVED_TEST_CLI, "export", big, "-q", "--db", server().url(), "--threads", "1"},
          path("stdout"), path("stderr"));
      // The table is made (and committed) before its first rows go in.
      waitUntil([&] { return hasEnded(exp) || tableExists("BIG"); });
      partWay = stopProgram(exp);
      ::kill(exp.pid, sig);
      ::kill(exp.pid, SIGCONT);
      const int exit = waitForExit(exp);
      if (!partWay) {
        query("DROP TABLE IF EXISTS BIG");
        continue;
      }
      EXPECT_EQ(exit, code) << readFile(path("stderr"));
      EXPECT_NE(readFile(path("stderr")).find("rolled back"), std::string::npos);
      EXPECT_FALSE(tableExists("BIG"));
    }
    EXPECT_TRUE(partWay) << "the load always ended before it could be stopped part-way";
  }
}

}  // namespace
}  // namespace zuved::test
