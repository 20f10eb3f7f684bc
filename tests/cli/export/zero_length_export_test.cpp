// Fields of no bytes in the record (data length 0, as computed fields have):
// whatever the filter makes of nothing (an empty text, a blank layout, a
// zero float), their columns are empty in every output, typed by their
// field's type.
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

// NAME holds a value; every other column is a field of data length 0.
const std::vector<std::string> kNames = {"NAME",  "TEXT0", "DASHED0", "PHONE0", "MASK0",
                                         "PRICE", "RATE",  "DAY",     "AT",     "COLOR"};
// Matches kNames index by index. A column keeps the type of its field although it never holds a
// value, so PRICE is REAL and DAY is DATE.
const std::vector<std::string> kSqliteTypes = {"TEXT", "TEXT", "TEXT", "TEXT", "TEXT",
                                               "REAL", "REAL", "DATE", "TIME", "TEXT"};

// Builds one field of each kind with data length 0 after NAME, the only field that takes up bytes.
// The fields must stay in the order of kNames, because the rows are compared by position.
std::string makeDatabase() {
  const fs::path dir = freshDirectory("zero-length-export");
  maker::DatabaseBuilder db;
  db.text("NAME", 4);
  db.text("TEXT0", 0, 6);
  db.digits("DASHED0", 11, 0, maker::kDigitsDashed);
  db.digits("PHONE0", 14, 0, maker::kDigitsPhone);
  db.mask("MASK0", "000-0000").dataLen(0);
  db.floating("PRICE", 8, maker::kStorageFloat).dataLen(0);
  db.floating("RATE", 4, maker::kStorageFloatAlt, 8, 3).dataLen(0);
  db.date("DAY").dataLen(0);
  db.time("AT").dataLen(0);
  db.choice("COLOR", {"Red", "Green"}).dataLen(0);
  // Nine cells with explicitly no bytes, one for each field after NAME, so a record consists of
  // its name alone.
  const std::vector<maker::Cell> empty(kNames.size() - 1, maker::Cell::bytes({}));
  for (const char* name : {"one", "two"}) {
    std::vector<maker::Cell> row = {name};
    row.insert(row.end(), empty.begin(), empty.end());
    db.row(row);
  }
  db.endRecord();
  db.writeTo(dir, "ZERO.DBA");
  return (dir / "ZERO.DBA").string();
}

// The database is made at the first call and its path kept, so both tests use the same file and
// either can run without the other.
const std::string& database() {
  static const std::string path = makeDatabase();
  return path;
}

// Runs a quiet export that must succeed without any message, so a warning about an empty field
// fails the test too. The result is standard output; callers that pass -o ignore it and read the
// file.
std::string exported(const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"export", database(), "-q"};
  args.insert(args.end(), extra.begin(), extra.end());
  const CliResult r = runZuved(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r.out;
}

// What each output holds for the two records, as its own reader gives it:
// the name, then a null (or the format's empty text) for every other column.
TEST(ZeroLengthExport, EmptyInEveryOutput) {
  const fs::path dir = fs::path(database()).parent_path();
  // Each reader runs its own export and brings the result into the same form, so one loop can
  // judge all formats.
  struct Case {
    const char* output;
    std::function<Rows()> read;
  } cases[] = {
      {"csv", [] { return rowsFromCsv(exported({}), "", {}); }},
      {"csv --null",
       [] {
         return rowsFromCsv(exported({"--null", "NULL"}), "NULL", {});
       }},
      {"tsv",
       [] {
         // The header is left out because rowsFromSeparated() takes every record as data.
         return rowsFromSeparated(exported({"-f", "tsv", "--no-header"}), '\t', '\n', "", {});
       }},
      {"json",
       [] {
         Rows rows;
         const json records = json::parse(exported({"-f", "json", "--dates", "iso"}));
         for (const json& record : records) {
           Cells cells;
           // Fields are looked up by name, so their order in the object does not matter. A value
           // that is not text makes get() throw, so a zero written for PRICE cannot pass as empty.
           for (const std::string& name : kNames)
             cells.push_back(record[name].is_null()
                                 ? std::nullopt
                                 : std::optional(record[name].get<std::string>()));
           rows.push_back(cells);
         }
         return rows;
       }},
      {"sqlite",
       [dir] {
         const fs::path file = dir / "zero.sqlite";
         // The export refuses a file that exists, and this one may remain from an earlier run.
         fs::remove(file);
         exported({"-f", "sqlite", "-o", file.string()});
         EXPECT_EQ(sqliteColumns(file.string(), "ZERO").size(), kNames.size());
         for (const auto& [name, type] : sqliteColumns(file.string(), "ZERO")) {
           // For a name not in kNames the search ends at kNames.size(). The type is then compared
           // with an empty text, which reports the name instead of reading past the end of
           // kSqliteTypes.
           const size_t i = std::find(kNames.begin(), kNames.end(), name) - kNames.begin();
           EXPECT_EQ(type, i < kNames.size() ? kSqliteTypes[i] : "") << name;
         }
         return sqliteRows(file.string(), "SELECT * FROM ZERO");
       }},
      {"xlsx",
       [dir] {
         const fs::path book = dir / "zero.xlsx";
         fs::remove(book);
         exported({"-f", "xlsx", "-o", book.string()});
         const CliResult dump =
             runProgram({"/usr/bin/python3", ZUVED_TEST_DUMP_WORKBOOK, book.string()});
         EXPECT_EQ(dump.exitCode, 0) << dump.err;
         Rows rows;
         const json sheet = json::parse(dump.out)["sheets"][0]["rows"];
         // Row 0 is the header, so the data starts at 1.
         for (size_t r = 1; r < sheet.size(); ++r) {
           Cells cells;
           for (size_t c = 0; c < kNames.size(); ++c) {
             // A row may end before its last columns; a cell that is not there counts as null,
             // like an empty one.
             const json& cell = c < sheet[r].size() ? sheet[r][c] : json();
             cells.push_back(cell.is_null() ? std::nullopt
                                            : std::optional(cell["v"].get<std::string>()));
           }
           rows.push_back(cells);
         }
         return rows;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const Rows rows = c.read();
    // Stops here on a wrong count, since the loop below indexes both rows.
    ASSERT_EQ(rows.size(), 2u);
    for (size_t r = 0; r < 2; ++r) {
      // Ten cells, all null, of which only the first is then given its name.
      Cells expected(kNames.size(), std::nullopt);
      expected[0] = r == 0 ? "one" : "two";
      EXPECT_EQ(rows[r], expected);
    }
  }
  // The SQL script and Markdown hold no value either.
  const std::string sql = exported({"-f", "sql"});
  // The name and nine NULLs, one for each field of no bytes, with no 0 or empty text among them.
  EXPECT_NE(sql.find("('one', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"),
            std::string::npos)
      << sql;
  // The dash as null text makes the empty cells visible in the table row.
  EXPECT_NE(exported({"-f", "markdown", "--null", "-"}).find("| one | - | - | - | - |"),
            std::string::npos);
}

TEST(ZeroLengthExport, CheckNotesEachFieldAndTheSchemaTypesItByItsField) {
  const CliResult check = runZuved({"check", database(), "--json"});
  EXPECT_EQ(check.exitCode, 0) << check.out;  // notes only: sound
  std::vector<int> noted;
  // Kept in a variable because the loop walks a part of it, which would not outlive a temporary.
  const json report = json::parse(check.out);
  for (const json& f : report["findings"])
    if (f["key"] == "field-zero-length") {
      EXPECT_EQ(f["severity"], "note");
      noted.push_back(f["field"].get<int>());
    }
  // Field numbers count from 1 and NAME is 1, so the other nine are 2 to 10, each noted once and
  // in order.
  EXPECT_EQ(noted, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));

  const CliResult schema = runZuved({"schema", database(), "--sql", "postgres"});
  EXPECT_EQ(schema.exitCode, 0) << schema.err;
  // Both float widths, 8 and 4 bytes, get the same PostgreSQL type, although neither field holds
  // any data from which it could be told.
  EXPECT_NE(schema.out.find("\"PRICE\" DOUBLE PRECISION, \"RATE\" DOUBLE PRECISION"),
            std::string::npos)
      << schema.out;
}

}  // namespace
}  // namespace zuved::test
