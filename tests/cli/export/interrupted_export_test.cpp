// An export into SQLite that stops at a damaged record leaves the target
// exactly as it was: a new file never replaces the old one, and rows
// appended to an existing file are rolled back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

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

// A signal at any moment of a run has one of two outcomes: the run ends
// with 0 and every row is in once, or with 143 and the target is byte for
// byte as it was. A signal that comes once the output is complete (during
// the final COMMIT, or after the rename) must not be told as a rollback:
// a user who believed it would run the export again and have every row
// twice.
class SignalAtAnyMoment : public InterruptedExport {
 protected:
  void SetUp() override {
    InterruptedExport::SetUp();
    for (const char* name : {"A", "B"}) {
      maker::DatabaseBuilder big;
      big.text("NAME", 8);
      big.choice("COLOR", {"Red", "Green"});
      big.text("NOTE", 40);
      for (int i = 0; i < kRows; ++i)
        big.row({"b" + std::to_string(i), "Red", "a note long enough to fill some pages"});
      big.endRecord();
      fs::create_directories(dir_ / name);
      big.writeTo(dir_ / name, std::string(name) + ".DBA");
    }
  }
  std::string big(const char* name) const {
    return (dir_ / name / (std::string(name) + ".DBA")).string();
  }
  // The target as the run finds it: the 2000 rows of table T.
  std::string freshTarget() {
    fs::remove(target());
    const CliResult made =
        runZuved({"export", db("good"), "-q", "--format", "sqlite", "--output", target()});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return readFile(target());
  }
  // The seconds an unstopped run of `args` takes.
  double timeOf(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    const CliResult r = runZuved(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Runs `args` on a fresh target, sends SIGTERM once `wait` returns and
  // checks the outcome; `complete` checks the target of a run that ended
  // with 0. True when the run ended with 0.
  bool stoppedRun(const std::vector<std::string>& args,
                  const std::function<void(const Background&)>& wait,
                  const std::function<void()>& complete) {
    const std::string before = freshTarget();
    std::vector<std::string> argv{ZUVED_TEST_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    const Background run =
        startProgram(argv, (dir_ / "stdout").string(), (dir_ / "stderr").string());
    wait(run);
    ::kill(run.pid, SIGTERM);
    const int code = waitForExit(run);
    const std::string err = readFile((dir_ / "stderr").string());
    EXPECT_EQ(filesInOut(), 1u) << err;  // no temporary file, part or journal left
    if (code == 0) {
      // Quiet, but a signal that came once the output was complete is told.
      EXPECT_TRUE(err.empty() || err == kTooLate) << err;
      complete();
      return true;
    }
    // Ended by the signal itself (-1) when it came before the command had
    // set up its handling.
    EXPECT_TRUE(code == 143 || code == -1) << code << ": " << err;
    // What the command said before its last line is of the rows it read.
    const std::string last = kStopped;
    if (code == 143) {
      EXPECT_TRUE(err.size() >= last.size() && err.substr(err.size() - last.size()) == last) << err;
    }
    EXPECT_TRUE(readFile(target()) == before) << err;
    EXPECT_EQ(sqliteRows(target(), "SELECT count(*) FROM \"T\""), (Rows{{"2000"}}));
    return false;
  }
  // SIGTERM at moments spread over the whole run and a little past it;
  // some runs must end each way.
  void stopAtEveryMoment(const std::vector<std::string>& args,
                         const std::function<void()>& complete) {
    freshTarget();
    const double whole = timeOf(args);
    int completed = 0;
    for (int step = 0; step <= kSteps; ++step) {
      const double delay = whole * 1.1 * step / kSteps;
      SCOPED_TRACE("SIGTERM after " + std::to_string(delay) + " s of a " + std::to_string(whole) +
                   " s run");
      const auto sleep = [&](const Background&) {
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
      };
      if (stoppedRun(args, sleep, complete)) ++completed;
    }
    // On a busy machine every moment above may come before the end: one run
    // more takes its signal once it has ended, which it must have done whole.
    const auto afterTheEnd = [&](const Background& run) {
      waitUntil([&] { return hasEnded(run); }, 600);
    };
    EXPECT_TRUE(stoppedRun(args, afterTheEnd, complete));
    EXPECT_LT(completed, kSteps + 1);
  }
  static constexpr int kRows = 600000;
  static constexpr int kSteps = 24;
  static constexpr const char* kStopped =
      "zuved: stopped by a signal; unfinished outputs were removed or rolled back\n";
  static constexpr const char* kTooLate =
      "zuved: a signal came once every output was complete; they stay as written, nothing was "
      "removed or rolled back\n";
};

TEST_F(SignalAtAnyMoment, AppendOfTwoDatabasesIsWholeOrNotAtAll) {
  stopAtEveryMoment(
      {"export", big("A"), big("B"), "-q", "--format", "sqlite", "--append", "--output", target()},
      [&] {
        EXPECT_EQ(sqliteRows(target(),
                             "SELECT (SELECT count(*) FROM \"T\"), (SELECT count(*) "
                             "FROM \"A\"), (SELECT count(*) FROM \"B\")"),
                  (Rows{{"2000", std::to_string(kRows), std::to_string(kRows)}}));
      });
}

TEST_F(SignalAtAnyMoment, ReplacedFileIsTheNewOneOrTheOld) {
  const std::vector<std::string> args{"export", big("A"),   "-q",     "--format",
                                      "sqlite", "--output", target(), "--replace"};
  const auto complete = [&] {
    EXPECT_EQ(sqliteRows(target(), "SELECT group_concat(name) FROM sqlite_master"), (Rows{{"A"}}));
    EXPECT_EQ(sqliteRows(target(), "SELECT count(*) FROM \"A\""), (Rows{{std::to_string(kRows)}}));
  };
  stopAtEveryMoment(args, complete);
  // The signal as soon as the new file is in place: the output is there.
  const auto inode = [&] {
    struct stat st {};
    return ::stat(target().c_str(), &st) == 0 ? st.st_ino : 0;
  };
  for (int attempt = 0; attempt < 5; ++attempt) {
    stoppedRun(
        args,
        [&](const Background& run) {
          const ino_t old = inode();  // the run takes far longer than this to rename
          waitUntil([&] { return inode() != old || hasEnded(run); });
        },
        complete);
  }
}

}  // namespace
}  // namespace zuved::test
