// A zuved table reads the database it was created over, or fails the
// statement in the host library's words: never another database's records
// under its columns. And records out of the reader's reach fail a seek as
// they fail a scan.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extension_connection.h"
#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

std::string createTable(const fs::path& definition) {
  return "CREATE VIRTUAL TABLE t USING zuved(path=" + sqlText(definition.string()) + ")";
}

TEST(ChangedDatabase, ATableOverFilesReplacedByAnotherDatabaseFailsItsStatements) {
  const fs::path dir = freshDirectory("extension-changed");
  maker::DatabaseBuilder wide;
  wide.text("A", 8);
  wide.text("B", 8);
  wide.text("C", 8);
  wide.row({"alpha", "beta", "gamma"});
  const fs::path table = wide.writeTo(dir, "T.DBA").definition;
  maker::DatabaseBuilder narrow;
  narrow.number("X", 4);
  narrow.row({7});
  narrow.row({8});
  narrow.writeTo(dir, "N.DBA");

  ExtensionConnection db;
  ASSERT_EQ(db.exec(createTable(table)), SQLITE_OK);
  ASSERT_EQ(db.rows("SELECT * FROM t").size(), 1u);
  // Copied over in place, as cp does: the cursor kept from the first query
  // and a new one alike.
  fs::copy_file(dir / "N.DBA", dir / "T.DBA", fs::copy_options::overwrite_existing);
  fs::copy_file(dir / "N.dbm", dir / "T.dbm", fs::copy_options::overwrite_existing);
  for (const char* sql : {"SELECT * FROM t", "SELECT rowid, typeof(A), A, B, C FROM t",
                          "SELECT * FROM t WHERE rowid = 0"}) {
    int rc = 0;
    std::string error;
    const TypedRows rows = db.rows(sql, &rc, &error);
    EXPECT_TRUE(rows.empty()) << sql;
    EXPECT_NE(rc, SQLITE_DONE) << sql;
    EXPECT_EQ(error.rfind(table.string() + " changed since it was opened: its definition file "
                                           "was rewritten",
                          0),
              0u)
        << error;
  }
}

TEST(ChangedDatabase, ADataFileThatMovedIsToldByItsOwnWord) {
  const fs::path dir = freshDirectory("extension-changed-data");
  const fs::path table = numbered(50).writeTo(dir, "G.DBA").definition;
  ExtensionConnection db;
  ASSERT_EQ(db.exec(createTable(table)), SQLITE_OK);
  EXPECT_EQ(db.integer("SELECT count(*) FROM t"), 50);
  {
    std::ofstream grow(dir / "G.dbm", std::ios::binary | std::ios::app);
    grow << std::string(40, '\0');
  }
  int rc = 0;
  std::string error;
  db.rows("SELECT count(*) FROM t", &rc, &error);
  EXPECT_NE(error.find("changed since it was opened: its data file "), std::string::npos) << error;
  EXPECT_NE(error.find(" grew from "), std::string::npos) << error;
}

// A data file of 5 GiB, sparse: its zero bytes read as live records.
class PastTheLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path dir = freshDirectory("extension-past-limit");
    definition_ = numbered(3).writeTo(dir, "BIG.DBA").definition;
    fs::resize_file(dir / "BIG.dbm", uint64_t{5} << 30);
    ASSERT_EQ(db_.exec(createTable(definition_)), SQLITE_OK);
  }
  // The statement's result code and message.
  std::string query(const std::string& where, int* rc) {
    std::string error;
    db_.rows("SELECT count(*) FROM t WHERE " + where, rc, &error);
    return error;
  }
  fs::path definition_;
  ExtensionConnection db_;
};

TEST_F(PastTheLimit, ASeekThereFailsAsTheScanOfThatRegionDoes) {
  const long long length = db_.integer("SELECT rowid FROM t WHERE rowid > 0 LIMIT 1");
  const long long lastBelow = ((1LL << 31) / length - 1) * length;
  int rc = 0;
  // The scan from just below 2 GiB reads to the limit, then fails.
  const std::string scan = query("rowid >= " + std::to_string(lastBelow), &rc);
  EXPECT_EQ(rc, SQLITE_CORRUPT);
  EXPECT_NE(scan.find("past 2 GiB of the data file: positions are 32-bit"), std::string::npos)
      << scan;
  const std::string says = scan.substr(0, scan.find(", after "));
  // Seeks past it, within 32 bits and beyond them, fail in the same words.
  const long long far = (uint64_t{4} << 30) / length * length + length;
  for (const std::string& where : std::vector<std::string>{
           "rowid >= 2147483648", "rowid >= 4294967296", "rowid > 4294967296",
           "rowid = " + std::to_string(far), "rowid BETWEEN 3000000000 AND 5000000000"}) {
    SCOPED_TRACE(where);
    const std::string error = query(where, &rc);
    EXPECT_EQ(rc, SQLITE_CORRUPT);
    EXPECT_EQ(error.substr(0, error.find(", after ")), says);
  }
  // Past the data file's end there is no record: no row, no error.
  query("rowid >= 6000000000", &rc);
  EXPECT_EQ(rc, SQLITE_DONE);
}

TEST_F(PastTheLimit, ZuvedSqlExitsAsForAShortRead) {
  const CliResult r =
      runZuved({"sql", "SELECT count(*) FROM BIG WHERE rowid >= 4294967296", definition_.string()});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("past 2 GiB of the data file: positions are 32-bit"), std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace zuved::test
