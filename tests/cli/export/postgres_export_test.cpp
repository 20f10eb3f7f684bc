// The postgres script run by psql on a real server, read back value for
// value against the CSV export.
#include <gtest/gtest.h>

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

// Loads zuved's postgres scripts into a PostgreSQL server shared by the suite and checks the
// values, column types and bytes that arrive. Each test exports a sample file with runZuved(),
// runs the script through psql and reads the table back, mostly through select(), as Rows. The
// suite setup writes the shared samples and tries to start the server; if that fails, whyNot_
// holds the reason and each test is skipped. Tables outlive the test that loaded them, so the
// tests use different table names.
class PostgresExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = freshDirectory("postgres-export");
    awkwardValues().writeTo(dir_, kAwkwardFile);
    codePageText().writeTo(dir_, "CP.DBA");
    // PostgresServer has no move assignment, so the optional is constructed here from start()'s
    // result and not assigned later. Resetting the pointer after the last test stops the server.
    server_ = std::make_unique<std::optional<PostgresServer>>(PostgresServer::start(whyNot_));
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    if (!*server_) GTEST_SKIP() << "no PostgreSQL server for this test: " << whyNot_;
  }
  static const PostgresServer& server() { return **server_; }
  static std::string path(const char* name) { return (dir_ / name).string(); }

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

}  // namespace
}  // namespace zuved::test
