// zuved sql end to end: a join of two databases, the result in the export's
// formats, and the export's exit codes and atomic outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "damaged_database_builder.h"
#include "mariadb_server.h"
#include "read_back.h"
#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// What makeDatabases leaves for a test: the directory, where the test also puts its outputs, and
// the path of each definition file, which is what the zuved sql command line takes.
struct Databases {
  fs::path dir, customers, orders, damaged;
};

// The name becomes the test's own directory, so each test passes a different one. A query calls
// each table by its file's name without the extension: CUST.DBA is CUST.
Databases makeDatabases(const std::string& name) {
  Databases d;
  d.dir = freshDirectory(name);
  maker::DatabaseBuilder cust;
  cust.text("NAME", 10);
  cust.number("ID", 4);
  cust.row({"Ada", 1});
  cust.row({"Blaise", 2});
  cust.row({"Grace", 3});
  cust.endRecord();
  d.customers = cust.writeTo(d.dir, "CUST.DBA").definition;
  maker::DatabaseBuilder orders;
  orders.number("CUST", 4);
  orders.text("ITEM", 8);
  // CUST holds customer IDs. Grace (3) has two orders with Ada's between them, and Blaise (2) has
  // none, so a join must both gather separated rows and leave a customer out.
  orders.row({3, "lamp"});
  orders.row({1, "desk"});
  orders.row({3, "chair"});
  orders.endRecord();
  d.orders = orders.writeTo(d.dir, "ORDERS.DBA").definition;
  d.damaged = damagedSecondRecord().writeTo(d.dir, "DAMAGED.DBA").definition;
  return d;
}

// An inner join, so Blaise, without orders, gets no row. Grouping gives Ada 1 item and Grace 2,
// joined as lamp+chair; ORDER BY fixes the row order, so the tests can compare whole outputs.
constexpr const char kJoin[] =
    "SELECT c.NAME, count(*) AS items, group_concat(o.ITEM, '+') AS what FROM CUST c "
    "JOIN ORDERS o ON o.CUST = c.ID GROUP BY c.NAME ORDER BY c.NAME";

TEST(SqlCommand, JoinsTwoDatabasesIntoAnyFormat) {
  const Databases d = makeDatabases("sql-join");
  CliResult r = runZuved({"sql", kJoin, d.customers.string(), d.orders.string(), "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "NAME,items,what\r\nAda,1,desk\r\nGrace,2,lamp+chair\r\n");
  // With -q a successful run prints nothing at all on standard error.
  EXPECT_EQ(r.err, "");

  // No -q this time: the row count is reported, and it has to go to standard error so that
  // standard output stays pure JSON.
  r = runZuved({"sql", kJoin, d.customers.string(), d.orders.string(), "-f", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "[\n{\"NAME\":\"Ada\",\"items\":1,\"what\":\"desk\"},\n"
            "{\"NAME\":\"Grace\",\"items\":2,\"what\":\"lamp+chair\"}\n]\n");
  EXPECT_NE(r.err.find("2 rows"), std::string::npos) << r.err;

  const fs::path out = d.dir / "join.sqlite";
  r = runZuved({"sql", kJoin, d.customers.string(), d.orders.string(), "-q", "-f", "sqlite", "-o",
                out.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The result is stored in a table named result. count(*) comes from no field of either database
  // and still has to arrive as an INTEGER column.
  EXPECT_EQ(sqliteColumns(out.string(), "result"),
            (std::vector<std::pair<std::string, std::string>>{
                {"NAME", "TEXT"}, {"items", "INTEGER"}, {"what", "TEXT"}}));
  EXPECT_EQ(sqliteRows(out.string(), "SELECT * FROM result").size(), 2u);
}

// The help of each option in `zuved COMMAND --help`, by its long name, the
// lines of a help that wraps joined.
std::map<std::string, std::string> optionHelp(const std::string& command) {
  const CliResult r = runZuved({command, "--help"});
  std::map<std::string, std::string> help;
  std::istringstream in(r.out);
  std::string line, name;
  while (std::getline(in, line)) {
    // An option starts at two blanks and a dash. Its key is cut from the "--" up to a blank or
    // colon, so "  -f, --format FORMAT  Text" is kept under "--format" with "Text" as its help.
    if (line.rfind("  -", 0) == 0) {
      const size_t dashes = line.find("--");
      const size_t end = line.find_first_of(" :", dashes);
      name = line.substr(dashes, end - dashes);
      // A single blank may only part the name from its value's placeholder; two blanks mark where
      // the help begins. Without such a gap the help starts out empty and the lines below fill it.
      const size_t text = line.find("  ", end);
      help[name] = text == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', text));
    } else if (!name.empty() && line.rfind("      ", 0) == 0) {
      // The indent is dropped, so two commands that align their help at different columns still
      // compare equal; the line break stays, so a different wrapping does not.
      help[name] += "\n" + line.substr(line.find_first_not_of(' '));
    } else {
      // Any other line, such as a blank one or a heading, ends the option, so indented text
      // further down is not added to its help.
      name.clear();
    }
  }
  return help;
}

// zuved sql writes its result as the export writes: each option it shares
// with the export is the export's (its help too), and its output is refused
// by the export's own checks.
TEST(SqlCommand, TakesTheExportsOptionsAndChecks) {
  const std::map<std::string, std::string> sql = optionHelp("sql");
  const std::map<std::string, std::string> exp = optionHelp("export");
  // Guards the comparison below: if a help text failed to parse, its map would be empty and the
  // loop would pass without comparing anything.
  ASSERT_TRUE(sql.count("--delimiter") && sql.count("--format") && sql.count("--quiet"));
  // The result is one file, and the date options are the tables', iso by
  // default: those say so.
  const std::set<std::string> ownReach = {"--output", "--dates", "--date-order", "--century-pivot"};
  size_t shared = 0;
  for (const auto& [name, help] : sql) {
    // Options that only sql has are passed over here, which also makes exp.at below certain to
    // find its key.
    if (!exp.count(name) || ownReach.count(name)) continue;
    ++shared;
    EXPECT_EQ(help, exp.at(name)) << name;
  }
  // A lower bound on the options compared, so that the test fails if the two commands stop sharing
  // them rather than quietly checking fewer.
  EXPECT_GE(shared, 11u);

  const Databases d = makeDatabases("sql-checks");
  const std::string cust = d.customers.string();
  // Each case is added to a command that is otherwise complete, so the added options are the only
  // reason for the refusal. The second one names the input's own definition file as the output.
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"-o", ""}, "--output: an empty value"},
      {{"-f", "sqlite", "-o", cust}, "is the input"},
      {{"-f", "json", "--delimiter", ";;"}, "--delimiter must be one character"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"sql", "SELECT * FROM CUST", cust};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = runZuved(args);
    EXPECT_EQ(r.exitCode, 1) << c.says << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says << "\n" << r.err;
  }
}

TEST(SqlCommand, NamesTheResultsColumnsInTheFormAskedFor) {
  const Databases d = makeDatabases("sql-names");
  const std::string cust = d.customers.string();
  const fs::path out = d.dir / "names.sqlite";
  // Snake form lowers the letters and turns blanks into underscores; a name that would start with
  // a digit gets an underscore in front, so "1st ID" becomes _1st_id.
  CliResult r = runZuved({"sql", "SELECT NAME AS \"Full Name\", ID AS \"1st ID\" FROM CUST", cust,
                          "-q", "-f", "sqlite", "-o", out.string(), "--names", "snake"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(sqliteColumns(out.string(), "result"),
            (std::vector<std::pair<std::string, std::string>>{{"full_name", "TEXT"},
                                                              {"_1st_id", "INTEGER"}}));
  // Two made one name are refused before the output is opened.
  const fs::path refused = d.dir / "refused.sql";
  // "a b" and A_B differ as written and meet only after the renaming, both as a_b, so the check
  // has to look at the converted names.
  r = runZuved({"sql", "SELECT NAME AS \"a b\", ID AS A_B FROM CUST", cust, "-f", "sql", "-o",
                refused.string(), "--names", "snake"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the result: --names snake makes the columns \"a b\" and \"A_B\" the "
                       "same name, \"a_b\""),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(refused));
}

TEST(SqlCommand, ExitCodesAndOutputsAsExport) {
  const Databases d = makeDatabases("sql-errors");
  const std::string cust = d.customers.string();
  const fs::path out = d.dir / "out.csv";
  // The codes tell the stages apart: 1 for a command or query that is refused, 2 for a database
  // that cannot be read, 3 for a record that fails while the result is being made. In the case of
  // two CUST tables the second file is never created, yet 1 is expected, not 2: the clash of names
  // is found first.
  const struct {
    std::vector<std::string> args;
    int code;
    std::string says;
  } cases[] = {
      {{"sql", "SELEC 1", cust}, 1, "syntax error"},
      {{"sql", "SELECT 1; SELECT 2", cust}, 1, "one statement"},
      {{"sql", "SELECT 1; -- done\n SELECT 2", cust}, 1, "one statement"},
      {{"sql", "SELECT 1; garbage", cust}, 1, "one statement"},
      {{"sql", "DELETE FROM CUST", cust}, 1, "read only"},
      {{"sql", "SELECT * FROM CUST", cust, "-f", "sqlite"}, 1, "needs --output"},
      {{"sql", "SELECT * FROM CUST", cust, "-o", cust}, 1, cust},
      {{"sql", "SELECT * FROM CUST", cust, "--dialect", "postgres"}, 1, "--dialect"},
      {{"sql", "SELECT 1", cust, (d.dir / "sub" / "CUST.DBA").string()}, 1, "table \"CUST\""},
      {{"sql", "SELECT 1", (d.dir / "NONE.DBA").string()}, 2, "NONE.DBA"},
      {{"sql", "SELECT * FROM DAMAGED", d.damaged.string(), "-o", out.string()},
       3,
       "was not written"},
  };
  for (const auto& c : cases) {
    const CliResult r = runZuved(c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.args[1] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args[1] << "\n" << r.err;
  }
  // Only the damaged case names this file. Its run ended with 3, so nothing may be left under the
  // output's name.
  EXPECT_FALSE(fs::exists(out));
  // Dates as delivered on request; ISO by default.
  const fs::path sample = fs::path(ZUVED_TEST_EXAMPLES) / "SAMPLE.DBA";
  const std::string since = "SELECT Since FROM SAMPLE LIMIT 1";
  // Both runs read the same stored date: 1985-12-10 in ISO form is 12/10/85, month first, as
  // delivered.
  EXPECT_EQ(runZuved({"sql", since, sample.string(), "-q"}).out, "Since\r\n1985-12-10\r\n");
  EXPECT_EQ(runZuved({"sql", since, sample.string(), "-q", "--dates", "delivered"}).out,
            "Since\r\n12/10/85\r\n");
}

// After the one statement, blanks, semicolons and comments are no second
// statement.
TEST(SqlCommand, TakesCommentsAfterTheStatement) {
  const Databases d = makeDatabases("sql-comments");
  // The forms differ in what ends the text: a line comment after the semicolon, a block comment
  // with no semicolon, a mix with a second semicolon, and a line comment with no newline after it.
  // The cases refused with "one statement" above have real text after the semicolon.
  for (const char* query : {"SELECT 1 AS one; -- done", "SELECT 1 AS one /* x */",
                            "SELECT 1 AS one; /* x */ ;\n-- done\n", "SELECT 1 AS one -- done"}) {
    const CliResult r = runZuved({"sql", query, d.customers.string(), "-q"});
    EXPECT_EQ(r.exitCode, 0) << query << "\n" << r.err;
    EXPECT_EQ(r.out, "one\r\n1\r\n") << query;
  }
}

// A column's type is what all its values need: a wide integer stays a
// number (BIGINT), integers with a real are reals, any text makes text, and
// NULLs decide nothing; a column of NULLs alone keeps its declared type.
TEST(SqlCommand, TypesEachColumnFromAllItsValues) {
  const fs::path dir = freshDirectory("sql-typed");
  maker::DatabaseBuilder big;
  big.number("N", 4);
  // 2000000000 fits a signed 4-byte field, whose largest value is 2147483647, but the sum of two
  // such rows, 4000000000, does not. The column's declared width therefore cannot decide the
  // result's type.
  big.row({2000000000});
  big.row({2000000000});
  big.endRecord();
  const std::string db = big.writeTo(dir, "BIG.DBA").definition.string();
  // Each query runs twice: JSON shows how the values are written, the MySQL script which type the
  // column gets. Where 'x' comes last, the numbers before it are already expected in quotes, so
  // the type must be settled from all rows before the first is written. With no rows, N falls back
  // on its declared INT; a bare NULL has no declared type and gives TEXT.
  const struct {
    const char* query;
    const char* json;
    const char* mysqlType;  // in the script's CREATE TABLE
  } cases[] = {
      {"SELECT sum(N) AS v FROM BIG", "[\n{\"v\":4000000000}\n]\n", "`v` BIGINT"},
      {"SELECT N AS v FROM BIG UNION ALL SELECT -9223372036854775808",
       "[\n{\"v\":2000000000},\n{\"v\":2000000000},\n{\"v\":-9223372036854775808}\n]\n",
       "`v` BIGINT"},
      {"SELECT 1 AS v UNION ALL SELECT 2.5", "[\n{\"v\":1},\n{\"v\":2.5}\n]\n", "`v` DOUBLE"},
      {"SELECT NULL AS v UNION ALL SELECT 7", "[\n{\"v\":null},\n{\"v\":7}\n]\n", "`v` INT"},
      {"SELECT N AS v FROM BIG UNION ALL SELECT 'x'",
       "[\n{\"v\":\"2000000000\"},\n{\"v\":\"2000000000\"},\n{\"v\":\"x\"}\n]\n", "`v` TEXT"},
      {"SELECT 0.5 AS v UNION ALL SELECT 'x'", "[\n{\"v\":\"0.5\"},\n{\"v\":\"x\"}\n]\n",
       "`v` TEXT"},
      {"SELECT N AS v FROM BIG WHERE N < 0", "[]\n", "`v` INT"},
      {"SELECT NULL AS v", "[\n{\"v\":null}\n]\n", "`v` TEXT"},
  };
  for (const auto& c : cases) {
    CliResult r = runZuved({"sql", c.query, db, "-q", "-f", "json"});
    EXPECT_EQ(r.exitCode, 0) << c.query << "\n" << r.err;
    EXPECT_EQ(r.out, c.json) << c.query;
    r = runZuved({"sql", c.query, db, "-q", "-f", "sql", "--dialect", "mysql"});
    EXPECT_EQ(r.exitCode, 0) << c.query << "\n" << r.err;
    // The parentheses pin the whole column list, so INT cannot match inside a longer type name.
    EXPECT_NE(r.out.find(std::string("(") + c.mysqlType + ")"), std::string::npos)
        << c.query << "\n"
        << r.out;
  }

  // Types are chosen column by column: the sum 4000000000 needs BIGINT, while its half,
  // 2000000000, still fits INTEGER in the same row.
  const std::string sum = "SELECT sum(N) AS v, sum(N) / 2 AS half FROM BIG";
  CliResult r = runZuved({"sql", sum, db, "-q", "-f", "sql", "--dialect", "postgres"});
  EXPECT_NE(r.out.find("(\"v\" BIGINT, \"half\" INTEGER)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("4000000000\t2000000000\n"), std::string::npos) << r.out;
  const std::string file = (dir / "sum.sqlite").string();
  r = runZuved({"sql", sum, db, "-q", "-f", "sqlite", "-o", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // typeof shows how SQLite stored the value, which the printed digits alone would not: a sum kept
  // as text would look the same.
  EXPECT_EQ(sqliteRows(file, "SELECT typeof(v), v FROM result"), (Rows{{"integer", "4000000000"}}));
  // A workbook's number holds an integer exactly up to 2^53; past it the
  // integer goes in as its text, with a warning.
  const std::string book = (dir / "sum.xlsx").string();
  // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold; as a number it would
  // turn into 9007199254740992. The sum beside it is far below the limit and must stay a number.
  r = runZuved({"sql", "SELECT sum(N) AS v, 9007199254740993 AS past FROM BIG", db, "-q", "-f",
                "xlsx", "-o", book});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Compared whole: the warning comes through despite -q, and nothing else does.
  EXPECT_EQ(r.err,
            "zuved: the result: 1 integer beyond 2^53 written as text (a workbook's number is "
            "exact only up to 2^53)\n");
  const CliResult cells = runProgram({"/usr/bin/python3", ZUVED_TEST_DUMP_WORKBOOK, book});
  ASSERT_EQ(cells.exitCode, 0) << cells.err;
  EXPECT_NE(cells.out.find("[{\"t\": \"n\", \"v\": 4000000000.0, \"f\": \"General\"}, "
                           "{\"t\": \"s\", \"v\": \"9007199254740993\", \"f\": \"General\"}]"),
            std::string::npos)
      << cells.out;
}

// The MySQL script of a result that needs BIGINT and DOUBLE loads into a
// real server with every value as it is (an INT column would have clamped
// 4000000000 to 2147483647, and rounded 2.5 to 3).
TEST(SqlCommand, MysqlScriptHoldsWideIntegersAndReals) {
  std::string whyNot;
  std::optional<MariadbServer> server = MariadbServer::start(whyNot);
  // GTEST_SKIP returns from the test, so the code below can rely on a running server. A machine
  // without one reports the reason instead of a failure.
  if (!server) GTEST_SKIP() << "no MariaDB server for this test: " << whyNot;
  const fs::path dir = freshDirectory("sql-mariadb");
  maker::DatabaseBuilder big;
  big.number("N", 4);
  big.row({2000000000});
  big.row({2000000000});
  big.endRecord();
  const std::string db = big.writeTo(dir, "BIG.DBA").definition.string();
  const std::string script = (dir / "result.sql").string();
  // The second half of the union widens both columns: s holds 4000000000 and -1, so it needs
  // BIGINT, and v holds 1 and 2.5, so it needs DOUBLE.
  const CliResult r =
      runZuved({"sql", "SELECT sum(N) AS s, 1 AS v FROM BIG UNION ALL SELECT -1, 2.5", db, "-q",
                "-f", "sql", "--dialect", "mysql", "-o", script});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const CommandResult load = server->client({}, script);
  ASSERT_EQ(load.exitCode, 0) << load.err;
  // Reads back the values and also the types the server itself recorded, so a value that survived
  // in a column of the wrong type would still fail.
  const CommandResult back = server->client(
      {"--batch", "--skip-column-names", "-e",
       "SELECT s, v FROM result; SELECT column_name, data_type FROM information_schema.columns "
       "WHERE table_name = 'result' ORDER BY ordinal_position"});
  EXPECT_EQ(back.out, "4000000000\t1\n-1\t2.5\ns\tbigint\nv\tdouble\n") << back.err;
}

// --empty-as-null and --lenient are the tables' own options, as export's.
TEST(SqlCommand, TakesEmptyAsNullAndLenient) {
  const fs::path dir = freshDirectory("sql-table-options");
  maker::DatabaseBuilder blank;
  blank.text("T", 4);
  blank.digits("D", 5, 5, maker::kDigitsPlain);
  blank.row({"", ""});
  blank.endRecord();
  const std::string db = blank.writeTo(dir, "BLANK.DBA").definition.string();
  // typeof tells an empty text from a NULL whatever the CSV prints for either.
  const std::string query = "SELECT typeof(T), typeof(D) FROM BLANK";
  CliResult r = runZuved({"sql", query, db, "-q", "--no-header"});
  EXPECT_EQ(r.out, "text,text\r\n") << r.err;
  r = runZuved({"sql", query, db, "-q", "--no-header", "--empty-as-null"});
  EXPECT_EQ(r.out, "null,null\r\n") << r.err;

  refusedFieldClasses(allTypes()).writeTo(dir, "CLASSES.DBA");
  const std::string classes = (dir / "CLASSES.DBA").string();
  // The query asks for no field's value, only a count, and the table is still refused: its
  // definition is checked before any row matters.
  r = runZuved({"sql", "SELECT count(*) FROM CLASSES", classes, "-q", "--no-header"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--lenient reads it anyway"), std::string::npos) << r.err;
  r = runZuved({"sql", "SELECT count(*) FROM CLASSES", classes, "-q", "--no-header", "--lenient"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "3\r\n");
  // The warning of a lenient read, whatever -q says.
  EXPECT_NE(r.err.find(classes + ": read leniently"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zuved::test
