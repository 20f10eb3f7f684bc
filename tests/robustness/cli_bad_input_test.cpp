// Bad input on the command line: each gets its message and exit code, and
// no output file that looks complete is left behind, nor is an earlier file
// of the same name lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "damaged_database_builder.h"
#include "robustness_databases.h"
#include "run_zuved.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  // Directory iteration has no specified order, so the names are sorted to compare with literal
  // lists. Subdirectories, pipes and leftover temporary files are listed too, which lets a
  // comparison catch anything unexpected.
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CliBadInput, DefinitionFilesThatCannotBeReadExitWithTwo) {
  const fs::path dir = robustness::freshDirectory("cli-bad-definition");
  fs::create_directory(dir / "FOLDER.DBA");
  robustness::everyTypeDatabase(3, 0).writeTo(dir, "DATADIR.DBA");
  // A directory takes the data file's name while the definition file stays intact, so the failure
  // comes from the data file and the message has to name both.
  fs::remove(dir / "DATADIR.dbm");
  fs::create_directory(dir / "DATADIR.dbm");

  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {(dir / "NONE.DBA").string(), ": cannot open: No such file or directory"},
      {(dir / "NOWHERE" / "X.DBA").string(), "No such file or directory"},
      {(dir / "FOLDER.DBA").string(), ": cannot open: not a regular file (a directory)"},
      {(dir / "DATADIR.DBA").string(), ": its data file " + (dir / "DATADIR.dbm").string() +
                                           " cannot be opened: not a regular file (a directory)"},
      {"/dev/null", ": cannot open: not a regular file (a character device)"},
      // Opens, but every read fails (EIO), for root as for anyone.
      {"/proc/self/mem", ": cannot read: Input/output error"},
  };
  for (const Case& c : cases) {
    const CliResult r = runZuved({"export", c.path});
    EXPECT_EQ(r.exitCode, 2) << c.path;
    EXPECT_TRUE(contains(r.err, "zuved: " + c.path)) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    // Without -o the export goes to standard output, so this shows that nothing, not even a
    // header, was written before the failure.
    EXPECT_EQ(r.out, "") << c.path;
  }
}

TEST(CliBadInput, UnreadableDefinitionFileExitsWithTwo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  const fs::path dir = robustness::freshDirectory("cli-unreadable");
  robustness::everyTypeDatabase(3, 0).writeTo(dir, "LOCKED.DBA");
  const std::string path = (dir / "LOCKED.DBA").string();
  // Mode 0 takes read permission from the owner as well, so the open itself is refused.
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
  // The first path has a parent directory that does not exist, the second a parent that is a
  // regular file. The system reports different errors for them, so the check covers just the part
  // of the message they share.
  for (const fs::path& out : {dir / "missing" / "out.csv", dir / "plain-file" / "out.csv"}) {
    const CliResult r = runZuved({"export", db, "-o", out.string()});
    EXPECT_EQ(r.exitCode, 2) << out;
    EXPECT_TRUE(contains(r.err, "cannot create " + out.string())) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The exact list shows that no temporary file was left and that the directory "missing" was not
  // created along the way.
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"GOOD.DBA", "GOOD.dbm", "plain-file"}));
}

TEST(CliBadInput, FailedExportKeepsAnEarlierOutputFile) {
  const fs::path dir = robustness::freshDirectory("cli-keep-output");
  robustness::everyTypeDatabase(3, 0).writeTo(dir, "LOST.DBA");
  // With its data file gone the database cannot be exported, although the definition file and the
  // output path are both good.
  fs::remove(dir / "LOST.dbm");
  const fs::path out = dir / "out.json";
  std::ofstream(out) << "earlier export\n";
  const CliResult r =
      runZuved({"export", (dir / "LOST.DBA").string(), "-f", "json", "-o", out.string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(readFile(out.string()), "earlier export\n");
  // Besides the unchanged content, no temporary file may remain next to the earlier output.
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"LOST.DBA", "out.json"}));
}

TEST(CliBadInput, OneBadDatabaseAmongSeveralSpoilsOnlyItsOwnOutput) {
  const fs::path dir = robustness::freshDirectory("cli-several");
  const fs::path outDir = robustness::freshDirectory("cli-several-out");
  robustness::everyTypeDatabase(4, 1).writeTo(dir, "A.DBA");
  robustness::everyTypeDatabase(5, 2).writeTo(dir, "C.DBA");
  // B.DBA is never written and is named between two good databases, so C.csv appears only if the
  // export carries on after a failure. This must hold both one at a time and with three jobs.
  for (const char* jobs : {"1", "3"}) {
    // Emptied for each round, since the files of the first would otherwise satisfy the check of
    // the second.
    fs::remove_all(outDir);
    fs::create_directory(outDir);
    const CliResult r = runZuved({"export", (dir / "A.DBA").string(), (dir / "B.DBA").string(),
                                  (dir / "C.DBA").string(), "-o", outDir.string(), "-j", jobs});
    EXPECT_EQ(r.exitCode, 2) << jobs;
    EXPECT_TRUE(contains(r.err, (dir / "B.DBA").string() + ": cannot open")) << r.err;
    EXPECT_EQ(entries(outDir), (std::vector<std::string>{"A.csv", "C.csv"})) << jobs;
  }
}

TEST(CliBadInput, DataFileCutInsideARecordIsAShortfallEvenWhenQuiet) {
  const fs::path dir = robustness::freshDirectory("cli-cut-data");
  const fs::path outDir = robustness::freshDirectory("cli-cut-data-out");
  testing::DamagedDatabaseBuilder db(robustness::everyTypeDatabase(6, 4));
  const uint32_t length = db.recordLength();
  // Records 0..6 hold six live ones and one deleted (after the first);
  // cut the file in the middle of the fifth record.
  db.truncateData(4 * length + length / 2);
  // Four whole records remain, one of them deleted, which is why the messages count 3 records but
  // give the offset as 4 * length. With a length of 101, 454 bytes are kept: reading stops at 404
  // with 50 bytes left, and the integer division gives the same 50 in the expected text.
  db.writeTo(dir, "CUT.DBA");
  const std::string out = (outDir / "cut.ndjson").string();
  CliResult r;
  // One thread and four must report the same offset, record count and remainder, however the file
  // is shared out among them.
  for (const char* threads : {"1", "4"}) {
    r = runZuved({"export", (dir / "CUT.DBA").string(), "-f", "ndjson", "-q", "--threads", threads,
                  "-o", out});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_TRUE(contains(r.err, "reading stopped at offset " + std::to_string(4 * length)))
        << r.err;
    EXPECT_TRUE(contains(r.err, "after 3 records: " + std::to_string(length / 2) + " bytes left"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "no end mark: a record cut short, " + std::to_string(length / 2) +
                                    " of its " + std::to_string(length) + " bytes"))
        << r.err;
    EXPECT_TRUE(contains(r.err, out + " was not written")) << r.err;
    // Neither the output nor a temporary file may remain, which also gives the next round an empty
    // directory to start from.
    EXPECT_TRUE(fs::is_empty(outDir));
  }

  // --partial puts the three whole records in place, and still says so.
  r = runZuved(
      {"export", (dir / "CUT.DBA").string(), "-f", "ndjson", "-q", "--partial", "-o", out});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.err, "(--partial)")) << r.err;
  const std::string text = readFile(out);
  // NDJSON puts one record on each line, so three newlines mean that the deleted record and the
  // cut one left no line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

// Databases whose records can never be read: reading stops at offset 0,
// before the whole data file, and that is told, not passed off as an empty
// table.
TEST(CliBadInput, RecordsThatCannotBeReadAreAShortfall) {
  const fs::path dir = robustness::freshDirectory("cli-unreadable-records");
  const fs::path outDir = robustness::freshDirectory("cli-unreadable-records-out");
  maker::DatabaseBuilder wide;  // records longer than the reader's window
  // Nine fields of 250 bytes make 2250 bytes of text in each record.
  for (int i = 0; i < 9; ++i) wide.text("T" + std::to_string(i), 250);
  wide.row({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
  wide.endRecord();
  wide.writeTo(dir, "WIDE.DBA");
  testing::DamagedDatabaseBuilder past;  // a field that runs past its record and the file
  maker::FieldHandle field = past.text("T", 8);
  // Taken before the field is moved, so that the raw record below has the length of the sound
  // layout.
  const uint32_t length = past.recordLength();
  // The eight-byte field now covers length - 2 to length + 5: two bytes inside the record and six
  // beyond it.
  field.dataOffset(static_cast<uint16_t>(length - 2));
  past.rawRecord(std::vector<uint8_t>(length, 0));
  past.writeTo(dir, "PAST.DBA");
  // The two databases are unreadable for different reasons but must give the same kind of report
  // and the same exit code.
  for (const char* name : {"WIDE.DBA", "PAST.DBA"}) {
    SCOPED_TRACE(name);
    const std::string out = (outDir / "out.csv").string();
    const CliResult r = runZuved({"export", (dir / name).string(), "-q", "-o", out});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_TRUE(contains(r.err, "reading stopped at offset 0 of")) << r.err;
    EXPECT_TRUE(contains(r.err, "after 0 records")) << r.err;
    EXPECT_TRUE(contains(r.err, "records that cannot be read")) << r.err;
    EXPECT_TRUE(fs::is_empty(outDir));
  }
}

// The filter reads a field of data length 0 past its window as 0.0; the
// field holds nothing, and its column is empty.
TEST(CliBadInput, EmptyFieldsPastTheWindowExportEmpty) {
  const fs::path dir = robustness::freshDirectory("cli-empty-field");
  robustness::emptyFieldPastTheWindowDatabase().writeTo(dir, "E.DBA");
  const CliResult r = runZuved({"export", (dir / "E.DBA").string(), "-q", "-f", "tsv"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string expected = "NAME\tEMPTY\n";
  for (int i = 0; i < robustness::kEmptyFieldRecords; ++i)
    expected += "R" + std::to_string(i) + "\t\n";
  EXPECT_EQ(r.out, expected);
}

TEST(CliBadInput, DataFileThatShrinksDuringTheExportExitsWithThree) {
  const fs::path dir = robustness::freshDirectory("cli-shrinking-data");
  // Far more text than a pipe holds, so the export waits part-way through
  // while the test cuts its data file.
  robustness::everyTypeDatabase(20000, 5).writeTo(dir, "BIG.DBA");
  const fs::path data = dir / "BIG.dbm";
  // Measured before the export starts, because the message must quote the size at opening.
  const uintmax_t size = fs::file_size(data);
  const CliResult r = runZuved({"export", (dir / "BIG.DBA").string()}, {}, [&] {
    // The wait lets the export open the data file first. Were the file cut before that, the export
    // would see the smaller size from the start and have no change to report.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fs::resize_file(data, size / 2);
  });
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.err, data.string() + " changed during the export (" +
                                  std::to_string(size) + " bytes when opened, " +
                                  std::to_string(size / 2) + " bytes at the end)"))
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
  // Opening a pipe for writing blocks until it has a reader, so the non-blocking read end has to
  // be opened first.
  const int ownWriter = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(readEnd, 0);
  ASSERT_GE(ownWriter, 0);
  ::fcntl(readEnd, F_SETFL, 0);
  // Nothing reads the pipe until this call returns, so the whole output must fit in the pipe's
  // buffer. Three records do; a much larger database would leave both sides waiting.
  const CliResult r = runZuved({"export", (dir / "GOOD.DBA").string(), "-o", fifo.string(), "-q"});
  ::close(ownWriter);
  std::string received;
  char buf[4096];
  // read returns 0 only once no writer is left, so the test's own writer has to be closed before
  // this loop or it would wait forever.
  for (ssize_t n; (n = ::read(readEnd, buf, sizeof buf)) > 0;)
    received.append(buf, static_cast<size_t>(n));
  ::close(readEnd);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // A second export to standard output serves as the reference, so the bytes through the pipe must
  // be identical to it.
  EXPECT_EQ(received, runZuved({"export", (dir / "GOOD.DBA").string(), "-q"}).out);
  EXPECT_TRUE(fs::is_fifo(fifo)) << "the pipe was replaced by a file";
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"GOOD.DBA", "GOOD.dbm", "pipe"}));
}

}  // namespace
}  // namespace zuved::test
