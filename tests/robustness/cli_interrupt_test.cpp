// zuved stopped by SIGINT, SIGTERM or SIGHUP: no temporary file stays, no
// target changes, and the exit code is 128 + the signal's number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "robustness_databases.h"
#include "run_zuved.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

size_t partialFiles(const fs::path& dir, uintmax_t atLeast = 0) {
  size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() > 8 && name.ends_with(".partial") && e.file_size(ec) >= atLeast) ++n;
  }
  return n;
}

struct SignalCase {
  int sig;
  int exitCode;
};
const SignalCase kSignals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};

// make reads its rows from a FIFO that the test keeps open: zuved waits
// there, both temporary files made, until the signal comes.
TEST(CliInterrupt, MakeLeavesNeitherTemporaryFilesNorAChangedDatabase) {
  for (const SignalCase& c : kSignals) {
    SCOPED_TRACE(c.sig);
    const fs::path dir = robustness::freshDirectory("cli-interrupt-make");
    const fs::path out = dir / "out";
    fs::create_directory(out);
    std::ofstream(dir / "schema.json")
        << R"({"fields": [{"name": "NAME", "type": "text", "dataLen": 8}]})";
    std::ofstream(dir / "old.csv") << "NAME\r\nold\r\n";
    const std::string z = ZUVED_TEST_CLI;
    const std::string target = (out / "X.DBA").string();
    ASSERT_EQ(runProgram({z, "make", (dir / "schema.json").string(), (dir / "old.csv").string(),
                          "-q", "-o", target})
                  .exitCode,
              0);
    const std::string oldDefinition = readFile(target),
                      oldData = readFile((out / "X.dbm").string());

    const fs::path rows = dir / "rows.csv";
    ASSERT_EQ(::mkfifo(rows.c_str(), 0600), 0);
    const Background make =
        startProgram({z, "make", (dir / "schema.json").string(), rows.string(), "-o", target},
                     (dir / "stdout").string(), (dir / "stderr").string());
    const int feed = ::open(rows.c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    // More than the reader takes at once, so that it has begun to write
    // records when it waits for the rest.
    std::string text = "NAME\r\n";
    for (int i = 0; text.size() < 100000; ++i) text += "r" + std::to_string(i) + "\r\n";
    ASSERT_EQ(::write(feed, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_TRUE(waitUntil([&] { return partialFiles(out) == 2; }));
    ::kill(make.pid, c.sig);
    EXPECT_EQ(waitForExit(make), c.exitCode) << readFile((dir / "stderr").string());
    ::close(feed);
    EXPECT_EQ(entries(out), (std::vector<std::string>{"X.DBA", "X.dbm"}));
    EXPECT_EQ(readFile(target), oldDefinition);
    EXPECT_EQ(readFile((out / "X.dbm").string()), oldData);
  }
}

// An export into a FIFO that the test opens and never reads: zuved waits in
// its write until the signal comes.
TEST(CliInterrupt, ExportBlockedInAWriteEndsWithTheSignalsCode) {
  const fs::path dir = robustness::freshDirectory("cli-interrupt-fifo");
  robustness::everyTypeDatabase(5000, 3).writeTo(dir, "BIG.DBA");
  for (const SignalCase& c : kSignals) {
    SCOPED_TRACE(c.sig);
    const fs::path fifo = dir / "out.fifo";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Background exp =
        startProgram({ZUVED_TEST_CLI, "export", (dir / "BIG.DBA").string(), "-o", fifo.string()},
                     (dir / "stdout").string(), (dir / "stderr").string());
    const int sink = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(sink, 0);
    // A small pipe that the export's 400 KB can never fit: once anything
    // has arrived, zuved is part-way and soon waits in its write.
    ::fcntl(sink, F_SETPIPE_SZ, 4096);
    EXPECT_TRUE(waitUntil([&] {
      int queued = 0;
      return ::ioctl(sink, FIONREAD, &queued) == 0 && queued > 0;
    }));
    ::kill(exp.pid, c.sig);
    EXPECT_EQ(waitForExit(exp), c.exitCode);
    EXPECT_NE(
        readFile((dir / "stderr").string()).find("unfinished outputs were removed or rolled back"),
        std::string::npos);
    ::close(sink);
  }
}

// An export into a file: stopped (SIGSTOP) once its temporary file has
// grown, signalled, then let go, so that the signal always comes part-way.
TEST(CliInterrupt, ExportIntoAFileLeavesNoTemporaryFile) {
  const fs::path dir = robustness::freshDirectory("cli-interrupt-file");
  const fs::path out = dir / "out";
  fs::create_directory(out);
  robustness::everyTypeDatabase(200000, 3).writeTo(dir, "BIG.DBA");
  // Read on this thread, and on several: the signal may reach any of them;
  // and a workbook, whose library keeps files of its own beside it.
  const std::pair<const char*, const char*> runs[] = {{"json", "1"}, {"json", "4"}, {"xlsx", "1"}};
  for (const auto& [format, threads] : runs)
    for (const SignalCase& c : kSignals) {
      SCOPED_TRACE(std::string(format) + " --threads " + threads + ", signal " +
                   std::to_string(c.sig));
      // On a busy machine the export may end before the test looks: then
      // its output is complete, and the test tries again.
      bool partWay = false;
      for (int attempt = 0; attempt < 5 && !partWay; ++attempt) {
        fs::remove_all(out);
        fs::create_directory(out);
        const Background exp =
            startProgram({ZUVED_TEST_CLI, "export", (dir / "BIG.DBA").string(), "-f", format,
                          "--threads", threads, "-o", (out / "big.out").string()},
                         (dir / "stdout").string(), (dir / "stderr").string());
        // A workbook's own file stays empty until the book is closed at the
        // very end: its being there is part-way enough.
        const uintmax_t begun = std::string(format) == "xlsx" ? 0 : 1;
        waitUntil([&] { return partialFiles(out, begun) == 1 || hasEnded(exp); });
        partWay = stopProgram(exp);
        ::kill(exp.pid, c.sig);
        ::kill(exp.pid, SIGCONT);
        const int code = waitForExit(exp);
        if (!partWay) continue;
        EXPECT_EQ(code, c.exitCode);
        EXPECT_TRUE(fs::is_empty(out)) << ::testing::PrintToString(entries(out));
      }
      EXPECT_TRUE(partWay) << "the export always ended before it could be stopped part-way";
    }
}

}  // namespace
}  // namespace zuved::test
