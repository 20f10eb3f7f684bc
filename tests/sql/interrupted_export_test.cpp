// An export into SQLite that stops at a damaged record leaves the target
// exactly as it was: a new file never replaces the old one, and rows
// appended to an existing file are rolled back.
#include <gtest/gtest.h>

#include <filesystem>

#include "read_back.h"
#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

class InterruptedExport : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "good");
    fs::create_directories(dir_ / "bad");
    fs::create_directories(dir_ / "out");
    // Same name, same columns; the bad one fails after 3000 good records.
    auto records = [](int count, bool damaged) {
      maker::DatabaseBuilder db;
      db.text("NAME", 8);
      db.choice("COLOR", {"Red", "Green"});
      db.text("NOTE", 4);
      for (int i = 0; i < count; ++i) db.row({"r" + std::to_string(i), "Green", "ok"});
      if (damaged) db.row({"bad", maker::Cell::bytes({9}), "x"});  // choice past its list
      db.endRecord();
      return db;
    };
    records(2000, false).writeTo(dir_ / "good", "T.DBA");
    records(3000, true).writeTo(dir_ / "bad", "T.DBA");
  }
  std::string db(const char *which) const { return (dir_ / which / "T.DBA").string(); }
  std::string target() const { return (dir_ / "out" / "t.sqlite").string(); }
  size_t filesInOut() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir_ / "out")) ++n;
    return n;
  }
  fs::path dir_;
};

TEST_F(InterruptedExport, LeavesTheTargetByteForByte) {
  const CliResult made = runZuved({"export", db("good"), "-q", "--format", "sqlite", "--output", target()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string before = readFile(target());
  ASSERT_FALSE(before.empty());

  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "--append" : "new file");
    std::vector<std::string> args{"export", db("bad"), "-q", "--format", "sqlite", "--output", target()};
    args.push_back(append ? "--append" : "--replace");
    const CliResult r = runZuved(args);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("damaged record"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(target()), before);
    EXPECT_EQ(filesInOut(), 1u);  // no temporary file or journal left behind
  }
  EXPECT_EQ(sqliteRows(target(), "SELECT count(*) FROM \"T\""), (Rows{{"2000"}}));
}

TEST_F(InterruptedExport, AppendToAMissingFileCreatesNothing) {
  const CliResult r = runZuved({"export", db("bad"), "-q", "--format", "sqlite", "--append", "--output", target()});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(filesInOut(), 0u);
}

}  // namespace
}  // namespace zuved::test
