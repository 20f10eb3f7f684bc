// A zuved table holds what `zuved export -f sqlite --dates iso` stores: the
// same column names and types, and the same rows, cell by cell (a real's
// very bits), for the sample, the test databases and a table of 100,000
// records.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "extension_connection.h"
#include "run_zuved.h"
#include "sample_databases.h"
#include "sql_samples.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// Checks that the virtual table and the export command give the same table for each listed
// database. A case supplies a definition file, the command exports it to exported.sqlite in the
// case's own directory, and one connection then holds both sides: the export attached as exported,
// the virtual table as temp.v. Columns are compared first, then rows by position. Both sides get
// the case's encoding.
struct Case {
  const char* name;
  std::function<fs::path(const fs::path& dir)> make;  // the definition file
  const char* encoding;
};

fs::path written(const maker::DatabaseBuilder& db, const fs::path& dir, const std::string& name) {
  return db.writeTo(dir, name).definition;
}

// Zeros of both signs in both float sizes: SQLite stores -0.0 as 0.0.
maker::DatabaseBuilder signedZeros() {
  maker::DatabaseBuilder db;
  db.floating("F8", 8, maker::kStorageFloat, 10, 2);
  db.floating("F4", 4, maker::kStorageFloat, 10, 2);
  db.row({-0.0, -0.0f});
  db.row({0.0, 0.0f});
  db.row({-1.5, -1.5f});
  db.endRecord();
  return db;
}

// The databases are made by callbacks, so each is written only when its own test runs. code_page
// and raw_bytes hold the same text, read once as cp865 and once as raw.
const Case kCases[] = {
    {"sample", [](const fs::path&) { return fs::path(ZUVED_TEST_EXAMPLES) / "SAMPLE.DBA"; },
     "cp437"},
    {"all_types", [](const fs::path& d) { return written(allTypes(true), d, "ALL.DBA"); }, "cp437"},
    {"every_type",
     [](const fs::path& d) { return written(everyTypeDatabase(300, 7), d, "EVERY.DBA"); }, "cp437"},
    {"awkward", [](const fs::path& d) { return written(awkwardValues(), d, kAwkwardFile); },
     "cp437"},
    {"code_page", [](const fs::path& d) { return written(codePageText(), d, "CP.DBA"); }, "cp865"},
    {"raw_bytes", [](const fs::path& d) { return written(codePageText(), d, "RAW.DBA"); }, "raw"},
    {"signed_zeros", [](const fs::path& d) { return written(signedZeros(), d, "ZEROS.DBA"); },
     "cp437"},
    {"records_100000", [](const fs::path& d) { return written(numbered(100000), d, "BIG.DBA"); },
     "cp437"},
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SameAsExport : public ::testing::TestWithParam<Case> {};

TEST_P(SameAsExport, ColumnsAndCells) {
  const Case& c = GetParam();
  const fs::path dir = freshDirectory(std::string("same-as-export-") + c.name);
  const fs::path definition = c.make(dir);
  const fs::path exported = dir / "exported.sqlite";
  const CliResult r = runZuved({"export", definition.string(), "-q", "-f", "sqlite", "--dates",
                                "iso", "--encoding", c.encoding, "-o", exported.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string table = definition.stem().string();

  ExtensionConnection db;
  ASSERT_EQ(db.exec("ATTACH " + sqlText(exported.string()) + " AS exported"), SQLITE_OK);
  std::string error;
  // No dates argument is given, so the match with --dates iso also rests on the extension's
  // default.
  ASSERT_EQ(db.exec("CREATE VIRTUAL TABLE temp.v USING zuved(path=" + sqlText(definition.string()) +
                        ", encoding=" + c.encoding + ")",
                    &error),
            SQLITE_OK)
      << error;
  // As an SQL identifier the name needs double quotes, with inner ones doubled: a"b becomes
  // "a""b".
  const std::string quoted = "\"" + [&] {
    std::string q;
    for (char ch : table) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q;
  }() + "\"";
  EXPECT_EQ(db.rows("SELECT name, type FROM pragma_table_info('v', 'temp')"),
            db.rows("SELECT name, type FROM exported.pragma_table_info(" + sqlText(table) + ")"));
  // Without an ORDER BY, the plain scan itself must deliver rows in the export's rowid order.
  const TypedRows ours = db.rows("SELECT * FROM temp.v");
  const TypedRows theirs = db.rows("SELECT * FROM exported." + quoted + " ORDER BY rowid");
  // Must stop the test on a mismatch, since the loop indexes both sides by the size of ours.
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], theirs[i]) << "row " << i;
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Databases, SameAsExport, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuved::test
