// An export into SQLite that stops at a damaged record leaves the target
// exactly as it was: a new file never replaces the old one, and rows
// appended to an existing file are rolled back.
#include <gtest/gtest.h>

#include <signal.h>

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
  std::string db(const char* which) const { return (dir_ / which / "T.DBA").string(); }
  std::string target() const { return (dir_ / "out" / "t.sqlite").string(); }
  size_t filesInOut() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "out")) ++n;
    return n;
  }
  fs::path dir_;
};

TEST_F(InterruptedExport, LeavesTheTargetByteForByte) {
  const CliResult made =
      runZuved({"export", db("good"), "-q", "--format", "sqlite", "--output", target()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string before = readFile(target());
  ASSERT_FALSE(before.empty());

  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "--append" : "new file");
    std::vector<std::string> args{"export", db("bad"),  "-q",    "--format",
                                  "sqlite", "--output", target()};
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
  const CliResult r =
      runZuved({"export", db("bad"), "-q", "--format", "sqlite", "--append", "--output", target()});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find(target() + " was left as it was (--append rolled back)"), std::string::npos)
      << r.err;
  EXPECT_EQ(filesInOut(), 0u);
}

// An --append that stops in the middle (a signal, a file size limit) is
// rolled back for real: the file is byte for byte as before and no journal
// stays beside it.
class StoppedAppend : public InterruptedExport {
 protected:
  void SetUp() override {
    InterruptedExport::SetUp();
    maker::DatabaseBuilder big;
    big.text("NAME", 8);
    big.choice("COLOR", {"Red", "Green"});
    big.text("NOTE", 4);
    for (int i = 0; i < 300000; ++i) big.row({"b" + std::to_string(i), "Red", "long"});
    big.endRecord();
    fs::create_directories(dir_ / "big");
    big.writeTo(dir_ / "big", "T.DBA");
    const CliResult made =
        runZuved({"export", db("good"), "-q", "--format", "sqlite", "--output", target()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    before_ = readFile(target());
  }
  void expectUnchanged() {
    EXPECT_EQ(readFile(target()), before_);
    EXPECT_EQ(filesInOut(), 1u);  // no journal
    EXPECT_EQ(sqliteRows(target(), "SELECT count(*) FROM \"T\""), (Rows{{"2000"}}));
  }
  std::string before_;
};

TEST_F(StoppedAppend, BySignal) {
  // On a busy machine the append may end before the test looks: then it
  // is complete, and the test tries again on the file as it was.
  bool partWay = false;
  for (int attempt = 0; attempt < 5 && !partWay; ++attempt) {
    if (attempt > 0) {
      fs::remove(target());
      ASSERT_EQ(runZuved({"export", db("good"), "-q", "--format", "sqlite", "--output", target()})
                    .exitCode,
                0);
      before_ = readFile(target());
    }
    const Background exp = startProgram({ZUVED_TEST_CLI, "export", db("big"), "-q", "--format",
                                         "sqlite", "--append", "--output", target()},
                                        (dir_ / "stdout").string(), (dir_ / "stderr").string());
    waitUntil([&] { return fs::exists(target() + "-journal") || hasEnded(exp); });
    partWay = stopProgram(exp);
    ::kill(exp.pid, SIGINT);
    ::kill(exp.pid, SIGCONT);
    const int code = waitForExit(exp);
    if (!partWay) continue;
    EXPECT_EQ(code, 130) << readFile((dir_ / "stderr").string());
    expectUnchanged();
  }
  EXPECT_TRUE(partWay) << "the append always ended before it could be stopped part-way";
}

TEST_F(StoppedAppend, ByAFullFileSystem) {
  // The file may grow by a few KiB only (ulimit -f counts 512- or 1024-byte
  // blocks, depending on the shell): far less than 300000 rows.
  const std::string limit = std::to_string(before_.size() / 512 + 8);
  const CliResult r =
      runProgram({"/bin/sh", "-c",
                  "ulimit -f " + limit + " && exec " + std::string(ZUVED_TEST_CLI) + " export " +
                      db("big") + " -q --format sqlite --append --output " + target()});
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_NE(r.err.find("cannot insert a row into " + target()), std::string::npos) << r.err;
  expectUnchanged();

  // A new file stops the same way and leaves nothing.
  const std::string fresh = (dir_ / "out" / "new.sqlite").string();
  const CliResult n =
      runProgram({"/bin/sh", "-c",
                  "ulimit -f 64 && exec " + std::string(ZUVED_TEST_CLI) + " export " + db("big") +
                      " -q --format csv --output " + fresh});
  EXPECT_EQ(n.exitCode, 4) << n.err;
  EXPECT_EQ(filesInOut(), 1u);
}

}  // namespace
}  // namespace zuved::test
