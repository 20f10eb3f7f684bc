// zuved sql end to end: a join of two databases, the result in the export's
// formats, and the export's exit codes and atomic outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "read_back.h"
#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// Runs the sql command against small databases built afresh for each test, and compares exit
// codes, both output streams and written files. makeDatabases supplies two healthy databases that
// join on the customer number and one that fails part-way through. The first test sends one join
// through three output formats; the second goes through refused or failing requests, then the two
// date styles.
struct Databases {
  fs::path dir, customers, orders, damaged;
};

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
  // Grace (3) has two orders, Ada (1) one and Blaise (2) none, so an inner join drops Blaise and
  // leaves one group with two items to concatenate.
  orders.row({3, "lamp"});
  orders.row({1, "desk"});
  orders.row({3, "chair"});
  orders.endRecord();
  d.orders = orders.writeTo(d.dir, "ORDERS.DBA").definition;
  d.damaged = damagedSecondRecord().writeTo(d.dir, "DAMAGED.DBA").definition;
  return d;
}

// The tables are named after the definition files, CUST.DBA and ORDERS.DBA. ORDER BY fixes the row
// order, so the output can be compared as a whole.
constexpr const char kJoin[] =
    "SELECT c.NAME, count(*) AS items, group_concat(o.ITEM, '+') AS what FROM CUST c "
    "JOIN ORDERS o ON o.CUST = c.ID GROUP BY c.NAME ORDER BY c.NAME";

TEST(SqlCommand, JoinsTwoDatabasesIntoAnyFormat) {
  const Databases d = makeDatabases("sql-join");
  CliResult r = runZuved({"sql", kJoin, d.customers.string(), d.orders.string(), "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "NAME,items,what\r\nAda,1,desk\r\nGrace,2,lamp+chair\r\n");
  // With -q a successful run leaves standard error empty; the next run omits it and must report
  // its row count there.
  EXPECT_EQ(r.err, "");

  r = runZuved({"sql", kJoin, d.customers.string(), d.orders.string(), "-f", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The count stays a bare number in JSON, while the text columns are quoted.
  EXPECT_EQ(r.out,
            "[\n{\"NAME\":\"Ada\",\"items\":1,\"what\":\"desk\"},\n"
            "{\"NAME\":\"Grace\",\"items\":2,\"what\":\"lamp+chair\"}\n]\n");
  EXPECT_NE(r.err.find("2 rows"), std::string::npos) << r.err;

  const fs::path out = d.dir / "join.sqlite";
  r = runZuved({"sql", kJoin, d.customers.string(), d.orders.string(), "-q", "-f", "sqlite", "-o",
                out.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The rows land in a table called result, and the computed count keeps an integer type.
  EXPECT_EQ(sqliteColumns(out.string(), "result"),
            (std::vector<std::pair<std::string, std::string>>{
                {"NAME", "TEXT"}, {"items", "INTEGER"}, {"what", "TEXT"}}));
  EXPECT_EQ(sqliteRows(out.string(), "SELECT * FROM result").size(), 2u);
}

TEST(SqlCommand, ExitCodesAndOutputsAsExport) {
  const Databases d = makeDatabases("sql-errors");
  const std::string cust = d.customers.string();
  const fs::path out = d.dir / "out.csv";
  // Code 1 covers requests that are refused, 2 a database that is not there, and 3 damage met
  // while reading. The second CUST.DBA in sub was never created, yet the code is 1: the clash of
  // table names is reported rather than the absent file.
  const struct {
    std::vector<std::string> args;
    int code;
    std::string says;
  } cases[] = {
      {{"sql", "SELEC 1", cust}, 1, "syntax error"},
      {{"sql", "SELECT 1; SELECT 2", cust}, 1, "one statement"},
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
  // DAMAGED fails at its second record, after a good first one, and even so no partial output may
  // remain.
  EXPECT_FALSE(fs::exists(out));
  // Dates as delivered on request; ISO by default.
  const fs::path sample = fs::path(ZUVED_TEST_EXAMPLES) / "SAMPLE.DBA";
  const std::string since = "SELECT Since FROM SAMPLE LIMIT 1";
  // The same stored day is printed both ways: 1985-12-10 and, as delivered, 12/10/85.
  EXPECT_EQ(runZuved({"sql", since, sample.string(), "-q"}).out, "Since\r\n1985-12-10\r\n");
  EXPECT_EQ(runZuved({"sql", since, sample.string(), "-q", "--dates", "delivered"}).out,
            "Since\r\n12/10/85\r\n");
}

}  // namespace
}  // namespace zuved::test
