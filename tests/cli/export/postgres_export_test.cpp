// The postgres script run by psql on a real server, read back value for
// value against the CSV export.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>

#include "postgres_server.h"
#include "read_back.h"
#include "run_zuved.h"
#include "sample_databases.h"
#include "sql_samples.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

class PostgresExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = freshDirectory("postgres-export");
    awkwardValues().writeTo(dir_, kAwkwardFile);
    codePageText().writeTo(dir_, "CP.DBA");
    server_ = std::make_unique<std::optional<PostgresServer>>(PostgresServer::start(whyNot_));
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    if (!*server_) GTEST_SKIP() << "no PostgreSQL server for this test: " << whyNot_;
  }
  static const PostgresServer& server() { return **server_; }
  static std::string path(const char* name) { return (dir_ / name).string(); }
  static std::string path(const std::string& name) { return (dir_ / name).string(); }
  // `made` written as `name` in a directory of its own, which names its table.
  static std::string database(const maker::DatabaseBuilder& made, const std::string& name) {
    const fs::path dir = dir_ / name;
    fs::create_directories(dir);
    made.writeTo(dir, name + ".DBA");
    return (dir / (name + ".DBA")).string();
  }
  static std::string count(const std::string& table) {
    const Rows rows = select("SELECT count(*) FROM \"" + table + "\"");
    return rows.size() == 1 && rows[0].size() == 1 && rows[0][0] ? *rows[0][0] : "?";
  }
  static bool tableExists(const std::string& table) {
    return select("SELECT to_regclass('\"" + table + "\"') IS NOT NULL") == Rows{{"t"}};
  }

  // psql's unaligned output with separators that no value holds.
  static Rows select(const std::string& sql, const std::set<size_t>& reals = {}) {
    // Setting psql's null text keeps NULL apart from an empty string, which unaligned output would
    // otherwise print alike.
    const CommandResult r = server().psql({"-A", "-t", "-F", "\x1f", "-R", "\x1e", "-P",
                                           std::string("null=") + kNullMark, "-c", sql});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return rowsFromSeparated(r.out, '\x1f', '\x1e', kNullMark, reals);
  }

  static fs::path dir_;
  static std::unique_ptr<std::optional<PostgresServer>> server_;
  static std::string whyNot_;
};
fs::path PostgresExport::dir_;
std::unique_ptr<std::optional<PostgresServer>> PostgresExport::server_;
std::string PostgresExport::whyNot_;

TEST_F(PostgresExport, ScriptLoadsEveryValueIntoTypedColumns) {
  const std::string db = path(kAwkwardFile);
  const CliResult csv =
      runZuved({"export", db, "-q", "--exact", "--dates", "iso", "--null", kNullMark});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  const std::string script = path("awkward.sql");
  const CliResult r = runZuved(
      {"export", db, "-q", "--format", "sql", "--dialect", "postgres", "--output", script});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const CommandResult load = server().psql({"-f", script});
  // psql() turns on ON_ERROR_STOP, so a failing statement in the script shows up in this exit
  // code.
  ASSERT_EQ(load.exitCode, 0) << load.err;
  EXPECT_EQ(load.err, "");

  // ctid is a row's physical position. In a table that was just loaded and never updated it gives
  // the load order, which is the order of the CSV rows.
  EXPECT_EQ(select("SELECT * FROM \"Q'uo\"\"te;x\" ORDER BY ctid", kAwkwardReals),
            rowsFromCsv(csv.out, kNullMark, kAwkwardReals));
  // Dollar quoting lets the table name stand without escapes. Quoted names keep their case in
  // PostgreSQL, so name and NAME are two distinct columns.
  EXPECT_EQ(select("SELECT column_name, data_type FROM information_schema.columns "
                   "WHERE table_name = $$Q'uo\"te;x$$ ORDER BY ordinal_position"),
            (Rows{{"Na\"me", "text"},
                  {"semi;colon", "text"},
                  {"back\\slash", "text"},
                  {"K\xC3\xBCr", "text"},
                  {"name", "text"},
                  {"NAME", "text"},
                  {"N", "integer"},
                  {"PRICE", "double precision"},
                  {"RATE", "double precision"},
                  {"DAY", "date"},
                  {"AT", "time without time zone"}}));
  // Typed dates and times: compared and ordered as such, with no cast.
  EXPECT_EQ(select("SELECT min(\"DAY\"), max(\"DAY\"), max(\"AT\") FROM \"Q'uo\"\"te;x\""),
            (Rows{{"1999-12-31", "2000-02-29", "23:59:59"}}));
  // The 4-byte float holds the number shown.
  EXPECT_EQ(select("SELECT \"RATE\" = 0.1 FROM \"Q'uo\"\"te;x\" WHERE \"N\" = 7"), (Rows{{"t"}}));

  // The schema command prints the script's CREATE TABLE alone.
  const CliResult schema = runZuved({"schema", db, "--sql", "postgres"});
  ASSERT_EQ(schema.exitCode, 0) << schema.err;
  // The CREATE TABLE stands between BEGIN and COPY, so table and rows belong to one transaction;
  // the mysql script starts its transaction only after creating the table.
  EXPECT_NE(readFile(script).find("BEGIN;\n" + schema.out + "COPY "), std::string::npos);
}

TEST_F(PostgresExport, CodePageTextArrivesAsUtf8AndRawBytesAreRefused) {
  const std::string script = path("cp.sql");
  CliResult r = runZuved({"export", path("CP.DBA"), "-q", "--format", "sql", "--dialect",
                          "postgres", "--encoding", "cp865", "--output", script});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const CommandResult load = server().psql({"-f", script});
  ASSERT_EQ(load.exitCode, 0) << load.err;
  // The bytes C3 B8 are the UTF-8 form of ø, so the word was converted from code page 865 on the
  // way.
  EXPECT_EQ(select("SELECT \"WORD\" FROM \"CP\" ORDER BY ctid"), (Rows{{"plain"}, {"s\xC3\xB8l"}}));

  // Bytes that are not UTF-8 cannot go to the server: no script appears.
  const std::string refused = path("raw.sql");
  r = runZuved({"export", path("CP.DBA"), "-q", "--format", "sql", "--dialect", "postgres",
                "--encoding", "raw", "--output", refused});
  EXPECT_EQ(r.exitCode, 4);  // a failure while writing, not one of opening
  EXPECT_NE(r.err.find("not UTF-8"), std::string::npos) << r.err;
  // The failure comes during writing, yet no partial script may be left under the requested name.
  EXPECT_FALSE(fs::exists(refused));
  // A name that is not UTF-8 is refused before any row.
  r = runZuved({"schema", path(kAwkwardFile), "--sql", "postgres", "--encoding", "raw"});
  // The exit code is 1 here and 4 above: the schema command fails on a column name, before there
  // is any output to write.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("not UTF-8"), std::string::npos) << r.err;
}

TEST_F(PostgresExport, ScriptLineEndsArriveUnchanged) {
  maker::DatabaseBuilder db;
  db.text("T", 8);
  // The values cover a lone CR, a CR LF pair, an LF at the end and a CR at the start.
  for (const char* text : {"a\rb", "c\r\nd", "e\n", "\rf"}) db.row({std::string(text)});
  db.endRecord();
  db.writeTo(dir_, "LINES.DBA");
  const std::string script = path("lines.sql");
  const CliResult r = runZuved({"export", path("LINES.DBA"), "-q", "--format", "sql", "--dialect",
                                "postgres", "--output", script});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const CommandResult load = server().psql({"-f", script});
  ASSERT_EQ(load.exitCode, 0) << load.err;
  // Reading the bytes as hex keeps psql and the row splitting from touching the line ends. For
  // example "a\rb" must come back as 61 0d 62, and "c\r\nd" as 63 0d 0a 64.
  EXPECT_EQ(select("SELECT encode(convert_to(\"T\", 'UTF8'), 'hex') FROM \"LINES\" ORDER BY ctid"),
            (Rows{{"610d62"}, {"630d0a64"}, {"650a"}, {"0d66"}}));
}

// --db: the rows straight into the server, by COPY, as the script would
// have put them there: the same values, the same column types, whether
// the rows are formatted on this thread or on several.
TEST_F(PostgresExport, DbLoadsWhatTheScriptLoads) {
  const std::string db = path(kAwkwardFile);
  const std::string script = path("viascript.sql");
  CliResult r = runZuved({"export", db, "-q", "-f", "sql", "--dialect", "postgres", "--table",
                          "viascript", "-o", script});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(server().psql({"-f", script}).exitCode, 0);
  for (const char* threads : {"1", "4"}) {
    const std::string table = std::string("direct") + threads;
    r = runZuved(
        {"export", db, "-q", "--db", server().url(), "--table", table, "--threads", threads});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(select("SELECT * FROM \"" + table + "\" ORDER BY ctid", kAwkwardReals),
              select("SELECT * FROM viascript ORDER BY ctid", kAwkwardReals));
    const std::string columns =
        "SELECT column_name, data_type FROM information_schema.columns WHERE table_name = '";
    EXPECT_EQ(select(columns + table + "' ORDER BY ordinal_position"),
              select(columns + "viascript' ORDER BY ordinal_position"));
  }
  // zuved sql takes the server as well, its result a table.
  r = runZuved({"sql", "SELECT N, PRICE FROM \"Q'uo\"\"te;x\" WHERE N > 5", db, "-q", "--db",
                server().url(), "--table", "queried"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(select("SELECT count(*) FROM queried"),
            select("SELECT count(*) FROM viascript WHERE \"N\" > 5"));
  // --names: the lower-case names PostgreSQL takes unquoted.
  r = runZuved({"export", database(numbered(3), "Snake Me"), "-q", "--db", server().url(),
                "--names", "snake"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(select("SELECT name, n FROM snake_me ORDER BY n"),
            (Rows{{"R0", "0"}, {"R1", "1"}, {"R2", "2"}}));
}

// The whole run is one transaction: a table that fails takes back the
// tables before it; --if-exists decides what a table already there gets.
TEST_F(PostgresExport, DbRunIsAllOrNothing) {
  const std::string one = database(numbered(3), "ONE");
  const std::string two = database(numbered(5), "TWO");
  const std::string three = database(numbered(2), "THREE");
  CliResult r = runZuved({"export", one, two, "-q", "--db", server().url()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(count("ONE") + count("TWO"), "35");

  r = runZuved({"export", three, two, "-q", "--db", server().url()});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_NE(r.err.find("table \"TWO\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing was committed to postgresql:///postgres?host="), std::string::npos)
      << r.err;
  EXPECT_FALSE(tableExists("THREE"));

  ASSERT_EQ(runZuved({"export", one, two, "-q", "--db", server().url(), "--if-exists", "append"})
                .exitCode,
            0);
  EXPECT_EQ(count("ONE") + count("TWO"), "610");
  ASSERT_EQ(runZuved({"export", one, two, "-q", "--db", server().url(), "--if-exists", "replace"})
                .exitCode,
            0);
  EXPECT_EQ(count("ONE") + count("TWO"), "35");

  // A database that fails part-way (a damaged record) commits nothing.
  r = runZuved({"export", three, database(splitTable(50, TableEnd::Damaged, 30), "HURT"), "-q",
                "--db", server().url()});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_FALSE(tableExists("THREE"));
  EXPECT_FALSE(tableExists("HURT"));
  // A table it was to replace stays as it was.
  r = runZuved({"export", database(splitTable(50, TableEnd::Damaged, 30), "HURT"), "-q", "--db",
                server().url(), "--table", "TWO", "--if-exists", "replace"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(count("TWO"), "5");
}

TEST_F(PostgresExport, DbServerErrorNamesTheTableAndTheRecord) {
  ASSERT_EQ(server()
                .psql({"-c",
                       "CREATE TABLE \"CHECKED\" (\"NAME\" text, \"N\" integer "
                       "CHECK (\"N\" <> 2))"})
                .exitCode,
            0);
  const CliResult r = runZuved({"export", database(numbered(400), "CHECKED"), "-q", "--db",
                                server().url(), "--if-exists", "append"});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_NE(r.err.find("CHECKED.DBA: table \"CHECKED\" of postgresql:///postgres?host="),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(": record 3: new row for relation \"CHECKED\" violates check constraint"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(count("CHECKED"), "0");
}

// A password, from the URL or from libpq's environment, is never shown:
// not in the summary, not in an error, not when the connection fails.
TEST_F(PostgresExport, DbNeverShowsAPassword) {
  const std::string db = database(numbered(2), "SECRET");
  const std::string inUrl = "Pw-in-url:1";
  const std::string inParameter = "Pw-param-2";
  const std::string inEnv = "Pw-env-3";
  // The server trusts its socket, so a password given is not needed.
  const std::string url = "postgresql://postgres:" + inUrl + "@/postgres?password=" + inParameter +
                          "&" + server().url().substr(server().url().find('?') + 1);
  CliResult r = runZuved({"export", db, "--db", url}, {"PGPASSWORD=" + inEnv});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("2 records exported"), std::string::npos) << r.err;
  const std::string noSuch = "postgresql://postgres:" + inUrl +
                             "@/no_such_db?password=" + inParameter +
                             "&host=" + server().url().substr(server().url().find("host=") + 5);
  const std::vector<std::vector<std::string>> failing{
      {"export", db, "--db", url},  // the table is there now
      {"export", db, "--db", noSuch},
      {"sql", "SELECT 1", db, "--db", noSuch},
  };
  for (const auto& args : failing) {
    r = runZuved(args, {"PGPASSWORD=" + inEnv});
    EXPECT_NE(r.exitCode, 0);
    const std::string all = r.out + r.err;
    for (const std::string& secret : {inUrl, inParameter, inEnv})
      EXPECT_EQ(all.find(secret), std::string::npos) << all;
    EXPECT_NE(all.find("postgresql://postgres:***@/"), std::string::npos) << all;
    EXPECT_NE(all.find("password=***"), std::string::npos) << all;
  }
  // A URL that libpq cannot read: its words, which quote the part they
  // refuse, are not shown.
  r = runZuved({"export", db, "--db", "postgresql://postgres:Pw-bad%zz@/postgres"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.find("Pw-bad"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("libpq cannot read it as a connection URI"), std::string::npos) << r.err;
  // The connection that fails: exit 2, naming the database.
  r = runZuved({"export", db, "--db", noSuch});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("cannot connect to postgresql://postgres:***@/no_such_db"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("\"no_such_db\" does not exist"), std::string::npos) << r.err;
}

// A signal while the rows go in: the load is rolled back, the command
// ends by the signal, and the server holds nothing of it.
TEST_F(PostgresExport, DbStoppedBySignalCommitsNothing) {
  const std::string big = database(numbered(300000), "BIG");
  for (const auto& [sig, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(sig);
    bool partWay = false;
    for (int attempt = 0; attempt < 5 && !partWay; ++attempt) {
      const Background exp = startProgram(
          {ZUVED_TEST_CLI, "export", big, "-q", "--db", server().url(), "--if-exists", "replace"},
          path("stdout"), path("stderr"));
      waitUntil([&] {
        return hasEnded(exp) ||
               select("SELECT count(*) FROM pg_stat_activity WHERE query LIKE 'COPY %'") ==
                   Rows{{"1"}};
      });
      partWay = stopProgram(exp);
      ::kill(exp.pid, sig);
      ::kill(exp.pid, SIGCONT);
      const int exit = waitForExit(exp);
      if (!partWay) {
        server().psql({"-c", "DROP TABLE IF EXISTS \"BIG\""});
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
