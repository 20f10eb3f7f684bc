// Bad input on the command line: each gets its message and exit code, and
// no output file that looks complete is left behind, nor is an earlier file
// of the same name lost.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>

#include "robustness_databases.h"
#include "run_zuved.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> entries(const fs::path &dir) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CliBadInput, DefinitionFilesThatCannotBeReadExitWithTwo) {
  const fs::path dir = robustness::freshDirectory("cli-bad-definition");
  fs::create_directory(dir / "FOLDER.DBA");
  robustness::everyTypeDatabase(3, 0).writeTo(dir, "DATADIR.DBA");
  fs::remove(dir / "DATADIR.dbm");
  fs::create_directory(dir / "DATADIR.dbm");

  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {(dir / "NONE.DBA").string(), ": cannot open: No such file or directory"},
      {(dir / "NOWHERE" / "X.DBA").string(), "No such file or directory"},
      {(dir / "FOLDER.DBA").string(), ": cannot open: Is a directory"},
      {(dir / "DATADIR.DBA").string(), ": no data file beside it"},
      {"/dev/null", ": the definition file is empty"},
      // Opens, but every read fails (EIO), for root as for anyone.
      {"/proc/self/mem", ": cannot read: Input/output error"},
  };
  for (const Case &c : cases) {
    const CliResult r = runZuved({"export", c.path});
    EXPECT_EQ(r.exitCode, 2) << c.path;
    EXPECT_TRUE(contains(r.err, "zuved: " + c.path)) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(r.out, "") << c.path;
  }
}

TEST(CliBadInput, UnreadableDefinitionFileExitsWithTwo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  const fs::path dir = robustness::freshDirectory("cli-unreadable");
  robustness::everyTypeDatabase(3, 0).writeTo(dir, "LOCKED.DBA");
  const std::string path = (dir / "LOCKED.DBA").string();
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  const CliResult r = runZuved({"export", path});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(contains(r.err, path + ": cannot open: Permission denied")) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(CliBadInput, OutputThatCannotBeCreatedExitsWithTwoAndLeavesNothing) {
  const fs::path dir = robustness::freshDirectory("cli-bad-output");
  robustness::everyTypeDatabase(3, 0).writeTo(dir, "GOOD.DBA");
  std::ofstream(dir / "plain-file") << "x";
  const std::string db = (dir / "GOOD.DBA").string();
  for (const fs::path &out : {dir / "missing" / "out.csv", dir / "plain-file" / "out.csv"}) {
    const CliResult r = runZuved({"export", db, "-o", out.string()});
    EXPECT_EQ(r.exitCode, 2) << out;
    EXPECT_TRUE(contains(r.err, "cannot create " + out.string())) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"GOOD.DBA", "GOOD.dbm", "plain-file"}));
}

TEST(CliBadInput, FailedExportKeepsAnEarlierOutputFile) {
  const fs::path dir = robustness::freshDirectory("cli-keep-output");
  robustness::everyTypeDatabase(3, 0).writeTo(dir, "LOST.DBA");
  fs::remove(dir / "LOST.dbm");
  const fs::path out = dir / "out.json";
  std::ofstream(out) << "earlier export\n";
  const CliResult r = runZuved({"export", (dir / "LOST.DBA").string(), "-f", "json", "-o", out.string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(readFile(out.string()), "earlier export\n");
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"LOST.DBA", "out.json"}));
}

TEST(CliBadInput, OneBadDatabaseAmongSeveralSpoilsOnlyItsOwnOutput) {
  const fs::path dir = robustness::freshDirectory("cli-several");
  const fs::path outDir = robustness::freshDirectory("cli-several-out");
  robustness::everyTypeDatabase(4, 1).writeTo(dir, "A.DBA");
  robustness::everyTypeDatabase(5, 2).writeTo(dir, "C.DBA");
  for (const char *jobs : {"1", "3"}) {
    fs::remove_all(outDir);
    fs::create_directory(outDir);
    const CliResult r = runZuved({"export", (dir / "A.DBA").string(), (dir / "B.DBA").string(),
                                  (dir / "C.DBA").string(), "-o", outDir.string(), "-j", jobs});
    EXPECT_EQ(r.exitCode, 2) << jobs;
    EXPECT_TRUE(contains(r.err, (dir / "B.DBA").string() + ": cannot open")) << r.err;
    EXPECT_EQ(entries(outDir), (std::vector<std::string>{"A.csv", "C.csv"})) << jobs;
  }
}

TEST(CliBadInput, DataFileCutInsideARecordExportsTheWholeRecordsAndSaysSo) {
  const fs::path dir = robustness::freshDirectory("cli-cut-data");
  maker::DatabaseBuilder db = robustness::everyTypeDatabase(6, 4);
  const uint32_t length = db.recordLength();
  // Records 0..6 hold six live ones and one deleted (after the first);
  // cut the file in the middle of the fifth record.
  db.truncateData(4 * length + length / 2);
  db.writeTo(dir, "CUT.DBA");
  const CliResult r = runZuved({"export", (dir / "CUT.DBA").string(), "-f", "ndjson"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
  EXPECT_TRUE(contains(r.err, "3 records exported")) << r.err;
  EXPECT_TRUE(contains(r.err, "reading stopped at offset " + std::to_string(4 * length))) << r.err;
  EXPECT_TRUE(contains(r.err, std::to_string(length / 2) + " bytes left unread")) << r.err;
}

TEST(CliBadInput, DataFileThatShrinksDuringTheExportExitsWithThree) {
  const fs::path dir = robustness::freshDirectory("cli-shrinking-data");
  // Far more text than a pipe holds, so the export waits part-way through
  // while the test cuts its data file.
  robustness::everyTypeDatabase(20000, 5).writeTo(dir, "BIG.DBA");
  const fs::path data = dir / "BIG.dbm";
  const uintmax_t size = fs::file_size(data);
  const CliResult r = runZuved({"export", (dir / "BIG.DBA").string()}, {}, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fs::resize_file(data, size / 2);
  });
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.err, data.string() + " changed during the export (" + std::to_string(size) +
                                  " bytes when opened, " + std::to_string(size / 2) + " bytes at the end)"))
      << r.err;
}

TEST(CliBadInput, OutputIntoAPipeIsWrittenThroughNotReplaced) {
  const fs::path dir = robustness::freshDirectory("cli-output-fifo");
  robustness::everyTypeDatabase(3, 0).writeTo(dir, "GOOD.DBA");
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Our own writer end keeps the reading end open without blocking, and
  // lets the test finish even if the pipe were replaced.
  const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int ownWriter = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(readEnd, 0);
  ASSERT_GE(ownWriter, 0);
  ::fcntl(readEnd, F_SETFL, 0);
  const CliResult r = runZuved({"export", (dir / "GOOD.DBA").string(), "-o", fifo.string(), "-q"});
  ::close(ownWriter);
  std::string received;
  char buf[4096];
  for (ssize_t n; (n = ::read(readEnd, buf, sizeof buf)) > 0;) received.append(buf, static_cast<size_t>(n));
  ::close(readEnd);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(received, runZuved({"export", (dir / "GOOD.DBA").string(), "-q"}).out);
  EXPECT_TRUE(fs::is_fifo(fifo)) << "the pipe was replaced by a file";
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"GOOD.DBA", "GOOD.dbm", "pipe"}));
}

}  // namespace
}  // namespace zuved::test
