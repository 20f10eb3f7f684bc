// A new SQLite file never inherits what SQLite keeps beside an older one:
// its log (-wal), the log's index (-shm) or a hot journal (-journal), which
// the next opener would apply to the new file. The old files here are
// left as SQLite leaves them: by a process that ends without closing
// (killed), or that still has the database open.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>

#include "read_back.h"
#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

void exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
}

// A connection to `path` that runs `sql` and is never closed.
void openAndRun(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) ::_exit(2);
  try {
    exec(db, sql);
  } catch (const std::exception&) {
    ::_exit(3);
  }
}

// `sql` run on `path` by a process that ends without closing it, as a
// killed one does.
void runAndDie(const std::string& path, const std::string& sql) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    openAndRun(path, sql);
    ::_exit(9);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << status;
}

// A process that has run `sql` on `path` and keeps the connection open
// until this goes.
class Holder {
 public:
  Holder(const std::string& path, const std::string& sql) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      openAndRun(path, sql);
      char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(4);
      while (::read(release[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char byte = 0;
    const bool up = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!up) throw std::runtime_error("the holder did not start");
  }
  ~Holder() {
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

// A log with content not yet in the file: table "old" lives only there.
const std::string kUncheckpointedLog =
    "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE old(x); "
    "INSERT INTO old VALUES (1);";
// A transaction cut short after its pages went into the file: only the
// hot journal makes the file whole again (table "old" with its one row).
const std::string kHotJournal =
    "CREATE TABLE old(x); INSERT INTO old VALUES (1); PRAGMA cache_size = 1; BEGIN; "
    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 3000) "
    "INSERT INTO old SELECT randomblob(300) FROM c;";

class SqliteTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "out");
    maker::DatabaseBuilder db;
    db.text("NAME", 8);
    for (int i = 0; i < 500; ++i) db.row({"r" + std::to_string(i)});
    db.endRecord();
    db.writeTo(dir_ / "in", "T.DBA");
  }
  std::string db() const { return (dir_ / "in" / "T.DBA").string(); }
  std::string target() const { return (dir_ / "out" / "t.sqlite").string(); }
  std::set<std::string> filesInOut() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "out")) names.insert(e.path().filename());
    return names;
  }
  CliResult exportTo(const std::string& mode) const {
    std::vector<std::string> args{"export", db(), "-q", "--format", "sqlite", "--output", target()};
    if (!mode.empty()) args.push_back(mode);
    return runZuved(args);
  }
  fs::path dir_;
};

TEST_F(SqliteTarget, ReplacedFileLeavesNothingOfItsLogOrJournal) {
  for (const std::string& left : {kHotJournal, kUncheckpointedLog}) {
    SCOPED_TRACE(left);
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    runAndDie(target(), left);
    ASSERT_GT(filesInOut().size(), 1u);  // the log and its index, or the journal
    const CliResult r = exportTo("--replace");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(filesInOut(), (std::set<std::string>{"t.sqlite"}));
    EXPECT_EQ(sqliteRows(target(), "PRAGMA integrity_check"), (Rows{{"ok"}}));
    EXPECT_EQ(sqliteRows(target(), "SELECT group_concat(name) FROM sqlite_master"), (Rows{{"T"}}));
    EXPECT_EQ(sqliteRows(target(), "SELECT count(*) FROM \"T\""), (Rows{{"500"}}));
  }
}

// --append opens the file through SQLite: the log's rows are kept, the
// cut-short transaction is rolled back, before the rows go in.
TEST_F(SqliteTarget, AppendAppliesTheLogAndRollsBackAHotJournalFirst) {
  for (const std::string& left : {kHotJournal, kUncheckpointedLog}) {
    SCOPED_TRACE(left);
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    runAndDie(target(), left);
    const CliResult r = exportTo("--append");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(filesInOut(), (std::set<std::string>{"t.sqlite"}));
    EXPECT_EQ(sqliteRows(target(), "PRAGMA integrity_check"), (Rows{{"ok"}}));
    EXPECT_EQ(sqliteRows(target(),
                         "SELECT (SELECT group_concat(x) FROM old), (SELECT count(*) "
                         "FROM \"T\")"),
              (Rows{{"1", "500"}}));
  }
}

TEST_F(SqliteTarget, NewFileBesideAStraySidecarIsRefused) {
  const std::string other = (dir_ / "other.sqlite").string();
  runAndDie(other, kHotJournal);
  runAndDie(other + "2", kUncheckpointedLog);
  struct Case {
    const char* suffix;
    std::string from;  // a sidecar of another database, copied here
    bool oldFileIsText;
  };
  for (const Case& c :
       {Case{"-journal", other + "-journal", false}, Case{"-wal", other + "2-wal", false},
        Case{"-shm", other + "2-shm", false}, Case{"-journal", other + "-journal", true}}) {
    for (const std::string mode : {"", "--replace"}) {
      SCOPED_TRACE(std::string(c.suffix) + " " + mode + (c.oldFileIsText ? " over text" : ""));
      fs::remove_all(dir_ / "out");
      fs::create_directories(dir_ / "out");
      const std::string sidecar = target() + c.suffix;
      fs::copy_file(c.from, sidecar);
      const std::string before = readFile(sidecar);
      if (c.oldFileIsText) {
        if (mode.empty()) continue;  // an existing file needs --replace in any case
        std::ofstream(target()) << "not a database\n";
      }
      const CliResult r = exportTo(mode);
      EXPECT_EQ(r.exitCode, 2) << r.err;
      EXPECT_NE(r.err.find(sidecar + " lies beside " + target()), std::string::npos) << r.err;
      EXPECT_EQ(fs::exists(target()), c.oldFileIsText);
      EXPECT_TRUE(readFile(sidecar) == before);
      EXPECT_EQ(filesInOut().size(), c.oldFileIsText ? 2u : 1u);
    }
  }
}

// An old database that another process has open (its log in use, or a
// read in progress) is not replaced under it; once it is closed, it is.
TEST_F(SqliteTarget, OldDatabaseInUseIsRefused) {
  for (const std::string& hold :
       {std::string("PRAGMA journal_mode = WAL; CREATE TABLE old(x); SELECT * FROM old;"),
        std::string("CREATE TABLE old(x); BEGIN; SELECT * FROM old;")}) {
    SCOPED_TRACE(hold);
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    {
      const Holder holder(target(), hold);
      const std::set<std::string> files = filesInOut();
      const std::string before = readFile(target());
      const CliResult r = exportTo("--replace");
      EXPECT_EQ(r.exitCode, 2) << r.err;
      EXPECT_NE(r.err.find("another process has " + target() + " open"), std::string::npos)
          << r.err;
      EXPECT_TRUE(readFile(target()) == before);
      EXPECT_EQ(filesInOut(), files);
    }
    const CliResult r = exportTo("--replace");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(filesInOut(), (std::set<std::string>{"t.sqlite"}));
    EXPECT_EQ(sqliteRows(target(), "SELECT count(*) FROM \"T\""), (Rows{{"500"}}));
  }
}

// A process that opens the old database while the new file is being made
// is found when the new file would take its place.
TEST_F(SqliteTarget, OldDatabaseOpenedDuringTheExportIsRefusedAtTheEnd) {
  maker::DatabaseBuilder big;
  big.text("NAME", 48);
  for (int i = 0; i < 400000; ++i)
    big.row({"a name long enough to take a while " + std::to_string(i)});
  big.endRecord();
  big.writeTo(dir_ / "in", "BIG.DBA");
  const std::string bigDb = (dir_ / "in" / "BIG.DBA").string();
  bool holdingInTime = false;
  for (int attempt = 0; attempt < 5 && !holdingInTime; ++attempt) {
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    ASSERT_EQ(exportTo("").exitCode, 0);
    const std::string before = readFile(target());
    const Background run = startProgram({ZUVED_TEST_CLI, "export", bigDb, "-q", "--format",
                                         "sqlite", "--replace", "--output", target()},
                                        (dir_ / "stdout").string(), (dir_ / "stderr").string());
    // The new file's temporary name appears once the target passed the
    // first look.
    waitUntil([&] { return filesInOut().size() > 1 || hasEnded(run); });
    const Holder holder(target(), "BEGIN; SELECT count(*) FROM \"T\";");
    holdingInTime = !hasEnded(run);
    const int code = waitForExit(run);
    if (!holdingInTime) continue;  // the export was done first: try again
    const std::string err = readFile((dir_ / "stderr").string());
    EXPECT_EQ(code, 2) << err;
    EXPECT_NE(err.find("another process has " + target() + " open"), std::string::npos) << err;
    EXPECT_TRUE(readFile(target()) == before);
    EXPECT_EQ(filesInOut(), (std::set<std::string>{"t.sqlite"}));
  }
  EXPECT_TRUE(holdingInTime) << "the export always ended before the old file was opened";
}

}  // namespace
}  // namespace zuved::test
