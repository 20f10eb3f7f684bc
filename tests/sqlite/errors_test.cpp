// What a zuved table refuses: a read that falls short is SQLITE_CORRUPT with
// the export's words, a refused definition file fails CREATE with its
// first reason, and no row can be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "extension_connection.h"
#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// What `zuved export` says of the database, without "zuved: ".
std::string exportSays(const fs::path& definition) {
  const CliResult r = runZuved({"export", definition.string(), "-q", "-o", "/dev/null"});
  std::string line = r.err.substr(0, r.err.find('\n'));
  return line.rfind("zuved: ", 0) == 0 ? line.substr(7) : line;
}

std::string createTable(const fs::path& definition) {
  return "CREATE VIRTUAL TABLE t USING zuved(path=" + sqlText(definition.string()) + ")";
}

TEST(ExtensionErrors, ShortReadsAreCorruptWithTheExportsWords) {
  const fs::path dir = freshDirectory("extension-short-reads");
  const fs::path damaged = damagedSecondRecord().writeTo(dir, "DAMAGED.DBA").definition;
  const fs::path cut = splitTable(20, TableEnd::CutLastRecord).writeTo(dir, "CUT.DBA").definition;
  for (const fs::path& definition : {damaged, cut}) {
    ExtensionConnection db;
    ASSERT_EQ(db.exec(createTable(definition)), SQLITE_OK);
    int rc = 0;
    std::string error;
    const TypedRows rows = db.rows("SELECT * FROM t", &rc, &error);
    EXPECT_EQ(rc, SQLITE_CORRUPT) << definition;
    const std::string said = exportSays(definition);
    // The export adds what became of its output after the reason.
    EXPECT_EQ(said.rfind(error.substr(0, error.find(';')), 0), 0u) << error << "\n" << said;
    EXPECT_FALSE(error.empty());
    // A count is no quieter about it than a SELECT.
    EXPECT_EQ(db.rows("SELECT count(*) FROM t", &rc), TypedRows{});
    EXPECT_EQ(rc, SQLITE_CORRUPT);
  }
}

TEST(ExtensionErrors, RefusedDefinitionFailsCreateWithItsFirstReason) {
  const fs::path dir = freshDirectory("extension-refused");
  const fs::path refused = refusedFieldType().writeTo(dir, "REFUSED.DBA").definition;
  ExtensionConnection db;
  std::string error;
  EXPECT_EQ(db.exec(createTable(refused), &error), SQLITE_ERROR);
  EXPECT_EQ(error, exportSays(refused));
  EXPECT_EQ(db.exec(createTable(dir / "MISSING.DBA"), &error), SQLITE_ERROR);
  EXPECT_NE(error.find("MISSING.DBA"), std::string::npos) << error;
}

// Field classes the filter refuses: refused as by the export, read with
// lenient=1 as the export reads them with --lenient.
TEST(ExtensionErrors, LenientReadsWhatTheStrictOpenRefuses) {
  const fs::path dir = freshDirectory("extension-lenient");
  maker::DatabaseBuilder built;
  built.text("NAME", 8).fieldClass(129);
  built.number("QTY", 2).fieldClass(130);
  built.row({"Ada", 7});
  built.row({"Bob", -1});
  built.endRecord();
  const fs::path path = built.writeTo(dir, "CLASSES.DBA").definition;
  ExtensionConnection db;
  std::string error;
  EXPECT_EQ(db.exec(createTable(path), &error), SQLITE_ERROR);
  EXPECT_EQ(error, exportSays(path));
  ASSERT_EQ(
      db.exec("CREATE VIRTUAL TABLE l USING zuved(path=" + sqlText(path.string()) + ", lenient=1)"),
      SQLITE_OK);
  EXPECT_EQ(db.rows("SELECT NAME, QTY FROM l"),
            (TypedRows{{{SQLITE_TEXT, "Ada"}, {SQLITE_INTEGER, "7"}},
                       {{SQLITE_TEXT, "Bob"}, {SQLITE_INTEGER, "-1"}}}));
}

TEST(ExtensionErrors, ArgumentsAreChecked) {
  const std::string sample = sqlText(std::string(ZUVED_TEST_EXAMPLES) + "/SAMPLE.DBA");
  const struct {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"", "no database"},
      {"path=" + sample + ", colour=red", "unknown argument \"colour\""},
      {"path=" + sample + ", encoding=cp9999", "cp9999"},
      {"path=" + sample + ", dates=julian", "dates takes iso or delivered"},
      {"path=" + sample + ", century_pivot=101", "century_pivot"},
      {"path=" + sample + ", lenient=maybe", "lenient takes 1 or 0"},
      {"path=" + sample + ", empty_as_null=maybe", "empty_as_null takes 1 or 0"},
      // A second value would otherwise take the place of the first.
      {"path=" + sample + ", path=" + sample, "argument \"path\" is given twice"},
      {"path=" + sample + ", encoding=cp437, encoding=cp850",
       "argument \"encoding\" is given twice"},
      {"lenient=0, path=" + sample + ", lenient=1", "argument \"lenient\" is given twice"},
  };
  for (const auto& c : cases) {
    ExtensionConnection db;
    std::string error;
    EXPECT_EQ(db.exec("CREATE VIRTUAL TABLE t USING zuved(" + c.arguments + ")", &error),
              SQLITE_ERROR);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.arguments << ": " << error;
  }
}

TEST(ExtensionErrors, WritesAreReadOnly) {
  ExtensionConnection db;
  ASSERT_EQ(db.exec(createTable(fs::path(ZUVED_TEST_EXAMPLES) / "SAMPLE.DBA")), SQLITE_OK);
  for (const char* sql :
       {"INSERT INTO t (Customer) VALUES ('x')", "UPDATE t SET Customer = 'x'", "DELETE FROM t"})
    EXPECT_EQ(db.exec(sql) & 0xff, SQLITE_READONLY) << sql;
  EXPECT_EQ(db.integer("SELECT count(*) FROM t"), 4);
}

}  // namespace
}  // namespace zuved::test
