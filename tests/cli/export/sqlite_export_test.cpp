// SQLite files and SQLite scripts read back through SQLite's library and
// its sqlite3 command, value for value against the CSV export.
#include <gtest/gtest.h>

#include <filesystem>

#include "read_back.h"
#include "run_command.h"
#include "run_zuved.h"
#include "sample_databases.h"
#include "sql_samples.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// The table's name as an SQL identifier. Inside double quotes only the double quote itself is
// doubled, so Q'uo"te;x becomes "Q'uo""te;x", while the apostrophe and the semicolon stand as they
// are.
std::string quotedTable() { return "\"Q'uo\"\"te;x\""; }

// The directory and the expected rows are made once and shared by the tests of the suite, so tests
// keep apart by the file names they use. No test may change expected_: one that needs other rows
// works on a copy.
class SqliteExport : public ::testing::Test {
 protected:
  // Exports the sample database once as CSV and keeps the parsed rows as the yardstick for the SQL
  // outputs. The CSV has to spell nulls, reals and dates as the read-back from SQLite does, or
  // equal values would compare unequal.
  static void SetUpTestSuite() {
    dir_ = freshDirectory("sqlite-export");
    awkwardValues().writeTo(dir_, kAwkwardFile);
    // The SQL outputs hold dates as ISO text.
    const CliResult csv =
        runZuved({"export", db(), "-q", "--exact", "--dates", "iso", "--null", kNullMark});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // Columns count from 0, so 7 and 8 are PRICE and RATE. Their text is made canonical here and
    // again in each later read-back, which lets two spellings of one number compare equal.
    expected_ = rowsFromCsv(csv.out, kNullMark, kAwkwardReals);
    // The header line is not a row. Without this check an empty export would compare equal to an
    // empty table and the tests would prove nothing.
    ASSERT_EQ(expected_.size(), 3u);
  }
  static std::string db() { return (dir_ / kAwkwardFile).string(); }
  static std::string path(const char* name) { return (dir_ / name).string(); }
  static fs::path dir_;
  static Rows expected_;
};
// Static members need a definition outside the class; both stay empty until SetUpTestSuite fills
// them.
fs::path SqliteExport::dir_;
Rows SqliteExport::expected_;

// Checks the file in two independent ways, through the library and through the sqlite3 command, so
// a value that only one reader takes as intended still shows.
TEST_F(SqliteExport, FileHoldsEveryValueWithTypedColumns) {
  const std::string out = path("file.sqlite");
  const CliResult r = runZuved({"export", db(), "-q", "--format", "sqlite", "--output", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The one warning: the rename of a column whose name differs from
  // another's only in case.
  EXPECT_EQ(r.err, "zuved: " + db() +
                       ": column \"NAME\" is written as \"NAME_2\": SQLite takes names that differ "
                       "only in case for one name\n");
  // SQL promises no row order without ORDER BY. The rowid follows the order of insertion, so this
  // compares the order of the rows as well as their values.
  EXPECT_EQ(sqliteRows(out, "SELECT * FROM " + quotedTable() + " ORDER BY rowid"), expected_);

  using Col = std::pair<std::string, std::string>;
  // The declared names are UTF-8: the cp437 byte 0x81 in the source name has become the two bytes
  // C3 BC. Both float widths, 8 and 4 bytes, are declared REAL.
  const std::vector<Col> columns{
      {"Na\"me", "TEXT"}, {"semi;colon", "TEXT"}, {"back\\slash", "TEXT"}, {"K\xC3\xBCr", "TEXT"},
      {"name", "TEXT"},   {"NAME_2", "TEXT"},     {"N", "INTEGER"},        {"PRICE", "REAL"},
      {"RATE", "REAL"},   {"DAY", "DATE"},        {"AT", "TIME"}};
  // This call takes the plain name of the table; the quoted form is for names placed inside SQL
  // text.
  EXPECT_EQ(sqliteColumns(out, kAwkwardTable), columns);
  // Stored as numbers, not as text that looks like one.
  EXPECT_EQ(sqliteRows(out, "SELECT typeof(\"N\"), typeof(\"PRICE\"), typeof(\"RATE\") FROM " +
                                quotedTable() + " WHERE rowid = 1"),
            (Rows{{"integer", "real", "real"}}));
  // A float of 4 bytes holds the number shown, not its binary neighbour.
  EXPECT_EQ(sqliteRows(out, "SELECT \"RATE\" = 0.1 FROM " + quotedTable() + " WHERE rowid = 1"),
            (Rows{{"1"}}));

  // The same file through the sqlite3 command.
  const CommandResult cli =
      runCommand({"sqlite3", "-batch", "-bail", "-csv", "-header", "-nullvalue", kNullMark, out,
                  "SELECT * FROM " + quotedTable()});
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  // The shell's CSV may write a real with other digits than the export does, which the canonical
  // form evens out. The null mark given to the shell is the one used for expected_, so nulls and
  // empty texts stay distinct on both sides.
  EXPECT_EQ(rowsFromCsv(cli.out, kNullMark, kAwkwardReals), expected_);
}

// The script is fed to the shell on standard input and the resulting database is compared with the
// same rows as the direct SQLite export.
TEST_F(SqliteExport, ScriptRunsInTheSqlite3Command) {
  const std::string script = path("script.sql");
  const CliResult r = runZuved({"export", db(), "-q", "--format", "sql", "--output", script});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string loaded = path("from-script.sqlite");
  // With -bail the shell stops at the first failing statement and exits with an error; without it,
  // it would go on to the statements after the failure.
  const CommandResult cli = runCommand({"sqlite3", "-batch", "-bail", loaded}, script);
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  // Checked apart from the exit code, so that a message the shell prints while still succeeding
  // also fails the test.
  EXPECT_EQ(cli.err, "");
  EXPECT_EQ(sqliteRows(loaded, "SELECT * FROM " + quotedTable() + " ORDER BY rowid"), expected_);

  // The schema command prints the script's CREATE TABLE alone.
  const CliResult schema = runZuved({"schema", db(), "--sql", "sqlite"});
  ASSERT_EQ(schema.exitCode, 0) << schema.err;
  // The script is taken apart by position: "BEGIN;\n" is 7 bytes, the schema command's output must
  // follow from offset 7, and "COMMIT;\n" is the last 8 bytes. The single transaction is what
  // makes a script that stops part way leave nothing behind.
  const std::string text = readFile(script);
  EXPECT_EQ(text.substr(0, 7), "BEGIN;\n");
  EXPECT_EQ(text.substr(7, schema.out.size()), schema.out);
  EXPECT_EQ(text.substr(text.size() - 8), "COMMIT;\n");
}

TEST_F(SqliteExport, NamesTakeTheFormAskedForInTheFileAndTheScript) {
  // All but NAME, which --names makes one name with "name".
  const std::string columns =
      "\"Na\"\"me\",semi;colon,back\\slash,K\xC3\xBCr,name,N,PRICE,RATE,DAY,AT";
  Rows rows = expected_;
  // Index 5 is NAME, the column left out of the list above. Erasing it leaves the ten values of
  // each row in the order of the exported columns.
  for (auto& row : rows) row.erase(row.begin() + 5);
  const std::string out = path("snake.sqlite");
  CliResult r = runZuved({"export", db(), "-q", "-f", "sqlite", "-o", out, "--names", "snake",
                          "--columns", columns, "--threads", "4"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");  // the form asked for is no rename to warn of
  using Col = std::pair<std::string, std::string>;
  // The snake form turns quotes, semicolons and backslashes into underscores and lowers the
  // letters, but keeps the u with diaeresis. Q'uo"te;x becomes q_uo_te_x, which the queries below
  // can use without quotes.
  EXPECT_EQ(sqliteColumns(out, "q_uo_te_x"), (std::vector<Col>{{"na_me", "TEXT"},
                                                               {"semi_colon", "TEXT"},
                                                               {"back_slash", "TEXT"},
                                                               {"k\xC3\xBCr", "TEXT"},
                                                               {"name", "TEXT"},
                                                               {"n", "INTEGER"},
                                                               {"price", "REAL"},
                                                               {"rate", "REAL"},
                                                               {"day", "DATE"},
                                                               {"at", "TIME"}}));
  EXPECT_EQ(sqliteRows(out, "SELECT * FROM q_uo_te_x ORDER BY rowid"), rows);

  // The lower form changes only the case and keeps the punctuation, so the names still need
  // quoting: Na"me becomes na"me, written "na""me" in SQL.
  const std::string script = path("lower.sql");
  r = runZuved(
      {"export", db(), "-q", "-f", "sql", "-o", script, "--names", "lower", "--columns", columns});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string loaded = path("from-lower.sqlite");
  const CommandResult cli = runCommand({"sqlite3", "-batch", "-bail", loaded}, script);
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  // The rows loaded from the lower script are compared with those of the snake file, already
  // checked above: the form of the names must not affect the values.
  EXPECT_EQ(sqliteRows(loaded, "SELECT \"na\"\"me\", price FROM \"q'uo\"\"te;x\" ORDER BY rowid"),
            sqliteRows(out, "SELECT na_me, price FROM q_uo_te_x ORDER BY rowid"));

  // Two columns made one name are refused, naming both, and nothing is written.
  for (const char* format : {"sql", "sqlite"}) {
    // No --columns here, so both name and NAME are exported and lowering makes them collide. Both
    // formats use the one path, so a file left by the first round would also fail the second.
    const std::string refused = path("refused.out");
    r = runZuved({"export", db(), "-q", "-f", format, "-o", refused, "--names", "lower"});
    EXPECT_EQ(r.exitCode, 1) << format;
    EXPECT_NE(r.err.find("--names lower makes the columns \"name\" and \"NAME\" the same name, "
                         "\"name\""),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(refused)) << format;
  }
}

// The first round finds no file and has to create it; the second finds the table and adds to it. A
// third export then puts a table of another name into the same file.
TEST_F(SqliteExport, AppendAddsRowsAndCreatesMissingTables) {
  const std::string out = path("append.sqlite");
  fs::remove(out);
  for (int i = 0; i < 2; ++i) {
    const CliResult r =
        runZuved({"export", db(), "-q", "--format", "sqlite", "--append", "--output", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  numbered(5).writeTo(dir_, "OTHER.DBA");
  const CliResult r = runZuved(
      {"export", path("OTHER.DBA"), "-q", "--format", "sqlite", "--append", "--output", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // The second run's rows must come after the first run's, in the same order, hence the expected
  // rows twice in a row rather than only a doubled count.
  Rows twice = expected_;
  twice.insert(twice.end(), expected_.begin(), expected_.end());
  EXPECT_EQ(sqliteRows(out, "SELECT * FROM " + quotedTable() + " ORDER BY rowid"), twice);
  // N counts from 0, so five rows sum to 0+1+2+3+4 = 10.
  EXPECT_EQ(sqliteRows(out, "SELECT count(*), sum(\"N\") FROM \"OTHER\""), (Rows{{"5", "10"}}));
}

// The existing table has the right name but the single column x. The refusal must come without
// touching the file, which is compared byte for byte, not only by its rows.
TEST_F(SqliteExport, AppendRefusesATableOfOtherColumns) {
  const std::string out = path("mismatch.sqlite");
  fs::remove(out);
  const CommandResult made =
      runCommand({"sqlite3", out, "CREATE TABLE " + quotedTable() + " (x INTEGER)"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string before = readFile(out);
  const CliResult r =
      runZuved({"export", db(), "-q", "--format", "sqlite", "--append", "--output", out});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("has other columns than this export"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(out + " was left as it was"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(out), before);
}

// Rows go in batch after batch while later rows are read: a batch that
// SQLite refuses well inside the table fails the export, and the existing
// file keeps none of its rows, neither the batches before nor after.
TEST_F(SqliteExport, ARowRefusedPartWayFailsTheExportAndLeavesTheFileAsItWas) {
  // N runs from 0 to 1999, so the CHECK below refuses the row after 1500 acceptable ones. The
  // table has the names and types of the export's columns, so the append gets past the comparison
  // of columns and fails only while inserting.
  numbered(2000).writeTo(dir_, "MANY.DBA");
  const std::string out = path("refused.sqlite");
  fs::remove(out);
  const CommandResult made =
      runCommand({"sqlite3", out,
                  "CREATE TABLE \"MANY\" (\"NAME\" TEXT, \"N\" INTEGER CHECK (\"N\" <> 1500)); "
                  "INSERT INTO \"MANY\" VALUES ('kept', -1);"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string before = readFile(out);
  const CliResult r = runZuved(
      {"export", path("MANY.DBA"), "-q", "--format", "sqlite", "--append", "--output", out});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("CHECK constraint failed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(out + " was left as it was (--append rolled back)"), std::string::npos)
      << r.err;
  EXPECT_EQ(readFile(out), before);
  // A journal left here could be taken for a hot one and be applied by the next program that opens
  // the file.
  EXPECT_FALSE(fs::exists(out + "-journal"));

  // Without the constraint every row arrives, in order: into a new file
  // too, whose batches are inserted on several threads and taken in order.
  numbered(50000).writeTo(dir_, "MANY.DBA");
  const std::string fresh = path("many.sqlite");
  for (const char* threads : {"1", "3"}) {
    // An export without --append or --replace refuses an existing file, so the second round needs
    // the first one's output gone.
    fs::remove(fresh);
    const CliResult ok = runZuved({"export", path("MANY.DBA"), "-q", "--format", "sqlite",
                                   "--threads", threads, "--output", fresh});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    // The sum of 0 to 49999 is 50000 * 49999 / 2 = 1249975000. The comparison gives 1 or 0 for
    // each row, so its minimum is 1 only if every row sits at rowid N + 1; one row out of place
    // makes it 0.
    EXPECT_EQ(
        sqliteRows(fresh, "SELECT count(*), sum(\"N\"), min(rowid = \"N\" + 1) FROM \"MANY\""),
        (Rows{{"50000", "1249975000", "1"}}));
    // The only entry in the schema is the table itself: nothing used to put the batches together
    // may remain in the finished file.
    EXPECT_EQ(sqliteRows(fresh, "SELECT count(*) FROM sqlite_master"), (Rows{{"1"}}));
  }
  // The parts are gone.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
}

TEST_F(SqliteExport, NeedsAnOutputFileAndAppendOnlyForSqlite) {
  CliResult r = runZuved({"export", db(), "--format", "sqlite"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("needs --output"), std::string::npos) << r.err;
  r = runZuved({"export", db(), "--format", "csv", "--append"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("--append"), std::string::npos) << r.err;
}

// The three runs build on one another: a refusal, an append that keeps the old table, then a
// replacement that drops it. Their order matters, as each starts from the file the one before
// left.
TEST_F(SqliteExport, AnExistingFileIsChangedOnlyWhenAsked) {
  const std::string out = path("existing.sqlite");
  fs::remove(out);
  const CommandResult made =
      runCommand({"sqlite3", out, "CREATE TABLE KEEP (x); INSERT INTO KEEP VALUES (7)"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string before = readFile(out);

  CliResult r = runZuved({"export", db(), "-q", "--format", "sqlite", "--output", out});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(
      r.err.find(out + " exists; --append adds the rows to it, --replace replaces the whole file"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(readFile(out), before);

  r = runZuved({"export", db(), "-q", "--format", "sqlite", "--append", "--output", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(sqliteRows(out, "SELECT x FROM KEEP"), (Rows{{"7"}}));
  EXPECT_EQ(sqliteRows(out, "SELECT * FROM " + quotedTable() + " ORDER BY rowid"), expected_);

  r = runZuved({"export", db(), "-q", "--format", "sqlite", "--replace", "--output", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Asks the schema instead of KEEP itself, since selecting from a table that is gone would make
  // sqliteRows throw.
  EXPECT_EQ(sqliteRows(out, "SELECT count(*) FROM sqlite_master WHERE name = 'KEEP'"),
            (Rows{{"0"}}));
  EXPECT_EQ(sqliteRows(out, "SELECT * FROM " + quotedTable() + " ORDER BY rowid"), expected_);
}

// Several databases into the one SQLite file or script: a table each, all
// or nothing; a table name twice is refused before anything is written.
TEST_F(SqliteExport, SeveralDatabasesGoIntoOneFileATableEach) {
  numbered(5).writeTo(dir_, "FIVE.DBA");
  const fs::path other = dir_ / "other";
  // The second database differs from FIVE.DBA only in the case of its name, so that the two ask
  // for table names SQLite takes for one.
  fs::create_directories(other);
  numbered(2).writeTo(other, "five.DBA");
  const std::string five = path("FIVE.DBA");
  // Run on the directly written file and on the one loaded from the script, so both routes must
  // give the same two tables.
  auto check = [&](const std::string& file) {
    EXPECT_EQ(sqliteRows(file, "SELECT * FROM " + quotedTable() + " ORDER BY rowid"), expected_);
    EXPECT_EQ(sqliteRows(file, "SELECT count(*), sum(\"N\") FROM \"FIVE\""), (Rows{{"5", "10"}}));
  };
  const std::string out = path("all.sqlite");
  fs::remove(out);
  CliResult r = runZuved({"export", db(), five, "-q", "-f", "sqlite", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  check(out);
  const std::string script = path("all.sql");
  r = runZuved({"export", db(), five, "-q", "-f", "sql", "-o", script});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string loaded = path("all-from-script.sqlite");
  fs::remove(loaded);
  const CommandResult load = runCommand({"sqlite3", "-batch", "-bail", loaded}, script);
  ASSERT_EQ(load.exitCode, 0) << load.err;
  check(loaded);
  // Onto standard output as well: the same script.
  r = runZuved({"export", db(), five, "-q", "-f", "sql"});
  // Compared inside EXPECT_TRUE, so a mismatch does not print both scripts in full.
  EXPECT_TRUE(r.out == readFile(script));

  // Three reasons to refuse: names that differ only in case for SQLite, the same database given
  // twice even for PostgreSQL, and one --table name for two databases. Each message is looked up
  // as part of the error text.
  struct Refusal {
    std::vector<std::string> args;
    std::string message;
  } refusals[] = {
      {{five, (other / "five.DBA").string(), "-f", "sqlite"},
       five + " and " + (other / "five.DBA").string() + " would both be table \"five\""},
      {{five, five, "-f", "sql", "--dialect", "postgres"}, "would both be table \"FIVE\""},
      {{five, db(), "-f", "sql", "--table", "T"}, "--table names the table of one database"},
  };
  for (const Refusal& refusal : refusals) {
    const std::string target = path("refused.out");
    std::vector<std::string> args{"export"};
    args.insert(args.end(), refusal.args.begin(), refusal.args.end());
    args.insert(args.end(), {"-o", target});
    r = runZuved(args);
    EXPECT_EQ(r.exitCode, 1) << refusal.message;
    EXPECT_NE(r.err.find(refusal.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(target));
  }
  // All or nothing: a database that cannot be read leaves no output.
  for (const char* format : {"sql", "sqlite"}) {
    // The readable database comes first, so its table may already be under way when the missing
    // one is met; the output must still not appear.
    const std::string target = path("half.out");
    r = runZuved({"export", five, path("MISSING.DBA"), "-q", "-f", format, "-o", target});
    // Exit code 2 marks the unreadable input, apart from the 1 of the refusals above.
    EXPECT_EQ(r.exitCode, 2) << format << r.err;
    EXPECT_FALSE(fs::exists(target)) << format;
  }
  // The same databases under their own names in PostgreSQL, where case counts.
  r = runZuved(
      {"export", five, (other / "five.DBA").string(), "-q", "-f", "sql", "--dialect", "postgres"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The scripts run one after another on the same database, so each count depends on the steps
// before: 3 rows at first, still 3 after the failed run, 6 after the append and 3 again after the
// replacements.
TEST_F(SqliteExport, TableAndIfExistsDecideWhatARunAddsToTheSqlite3Database) {
  numbered(3).writeTo(dir_, "RERUN.DBA");
  const std::string loaded = path("rerun.sqlite");
  fs::remove(loaded);
  // Exports the three rows as a script for table "runs" with the extra options, then runs it on
  // the shared database and returns the shell's result. The export is checked with EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  auto script = [&](std::vector<std::string> extra) {
    const std::string out = path("rerun.sql");
    std::vector<std::string> args{"export", path("RERUN.DBA"), "-q",  "-f", "sql", "-o",
                                  out,      "--table",         "runs"};
    args.insert(args.end(), extra.begin(), extra.end());
    const CliResult r = runZuved(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return runCommand({"sqlite3", "-batch", "-bail", loaded}, out);
  };
  auto count = [&] { return sqliteRows(loaded, "SELECT count(*) FROM runs"); };
  ASSERT_EQ(script({}).exitCode, 0);
  // fail: the CREATE TABLE fails and -bail stops the script, its
  // transaction never committed.
  const CommandResult again = script({"--if-exists", "fail"});
  EXPECT_NE(again.exitCode, 0);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
  EXPECT_EQ(count(), (Rows{{"3"}}));
  ASSERT_EQ(script({"--if-exists", "append"}).exitCode, 0);
  EXPECT_EQ(count(), (Rows{{"6"}}));
  // The second round replaces a table that the first one made, so a script that added to it
  // instead would leave 6 rows.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(script({"--if-exists", "replace"}).exitCode, 0);
  EXPECT_EQ(count(), (Rows{{"3"}}));

  // --table names the file's table too; --if-exists is for scripts only.
  const std::string file = path("named.sqlite");
  fs::remove(file);
  CliResult r = runZuved(
      {"export", path("RERUN.DBA"), "-q", "-f", "sqlite", "-o", file, "--table", "my runs"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(sqliteRows(file, "SELECT count(*) FROM \"my runs\""), (Rows{{"3"}}));
  r = runZuved({"export", path("RERUN.DBA"), "-f", "sqlite", "-o", path("x.sqlite"), "--if-exists",
                "replace"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("--if-exists works with --format sql only"), std::string::npos) << r.err;
}

// Text with line ends in it, as stored; read back as hex so that a lost CR
// shows.
maker::DatabaseBuilder lineEnds() {
  maker::DatabaseBuilder db;
  db.text("T", 8);
  // The values cover a lone CR, a CR LF pair and a lone LF, inside the text and at its start or
  // end, and one text made of nothing else.
  for (const char* text : {"a\rb", "c\r\nd", "e\n", "\rf", "\r\n\r\n"}) db.row({std::string(text)});
  db.endRecord();
  return db;
}

// The shell reads the script as lines, so a line end inside a value has to come through that
// reading unchanged.
TEST_F(SqliteExport, ScriptLineEndsSurviveTheSqlite3Shell) {
  lineEnds().writeTo(dir_, "LINES.DBA");
  const std::string script = path("lines.sql");
  const CliResult r =
      runZuved({"export", path("LINES.DBA"), "-q", "--format", "sql", "--output", script});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string loaded = path("lines.sqlite");
  fs::remove(loaded);
  const CommandResult load = runCommand({"sqlite3", "-batch", "-bail", loaded}, script);
  ASSERT_EQ(load.exitCode, 0) << load.err;
  // In hex CR is 0D and LF is 0A: "c\r\nd" must read 630D0A64, and would read 630A64 if the CR
  // were lost.
  EXPECT_EQ(sqliteRows(loaded, "SELECT hex(T) FROM LINES ORDER BY rowid"),
            (Rows{{"610D62"}, {"630D0A64"}, {"650A"}, {"0D66"}, {"0D0A0D0A"}}));
}

}  // namespace
}  // namespace zuved::test
