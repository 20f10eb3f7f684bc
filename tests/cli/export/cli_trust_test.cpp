// The edges a hostile user finds, through the real binary: outputs that
// would shadow a data file or replace a symlink, definition and data files
// that are not regular files, and the ends of the data that export and
// check must tell alike.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Append mode keeps the records already in the file and puts the bytes after them. The stream is a
// temporary, so it is flushed and closed when the statement ends, before any command reads the
// file.
void append(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

// The data file is written as SAMPLE.DBM and every output tried spells that name in another case,
// so comparing exact names or looking for an existing file would not be enough on a file system
// that tells case apart.
TEST(CliTrust, AnOutputByADataFilesNameInAnyCaseIsRefused) {
  const fs::path dir = freshDirectory("trust-shadow");
  numbered(3).writeTo(dir, "SAMPLE.DBA", "SAMPLE.DBM");
  fs::create_directory(dir / "real");
  // A relative target is resolved from the directory that holds the link, so this one leads to
  // sample.dbm beside the database. The link's own name ends in .csv; only following it shows the
  // clash.
  fs::create_symlink("../sample.dbm", dir / "real" / "via-link.csv");
  const std::string db = (dir / "SAMPLE.DBA").string();
  for (const fs::path& out : {dir / "SAMPLE.dbm", dir / "sample.DbM", dir / "." / "SAMPLE.dbm",
                              dir / "real" / "via-link.csv"}) {
    const CliResult r = runZuved({"export", db, "-o", out.string()});
    EXPECT_EQ(r.exitCode, 1) << out << r.err;
    EXPECT_TRUE(contains(r.err, "has the name of the data file of " + db)) << r.err;
  }
  // The refusal has to come before the output is created. These two checks need a file system that
  // tells case apart, since SAMPLE.DBM itself exists.
  EXPECT_FALSE(fs::exists(dir / "SAMPLE.dbm"));
  EXPECT_FALSE(fs::exists(dir / "sample.dbm"));
  // The database still reads its own data.
  const CliResult r = runZuved({"export", db, "-q"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "R2")) << r.out;

  // A definition file whose data file's name differs from its own only in case.
  const fs::path schema = dir / "schema.json", rows = dir / "rows.csv";
  std::ofstream(schema) << R"({"fields": [{"name": "NAME", "type": "text", "dataLen": 8}]})";
  std::ofstream(rows) << "NAME\nx\n";
  for (const char* name : {"Y.DBM", "Y.dbm", "y.dBm"}) {
    const CliResult m =
        runZuved({"make", schema.string(), rows.string(), "-o", (dir / name).string()});
    EXPECT_EQ(m.exitCode, 1) << name << m.err;
    EXPECT_TRUE(contains(m.err, "has the data file's own extension")) << m.err;
  }
  EXPECT_FALSE(fs::exists(dir / "Y.DBM"));
  EXPECT_FALSE(fs::exists(dir / "Y.dbm"));
}

TEST(CliTrust, AnOutputThroughASymlinkReplacesItsTargetAndKeepsTheLink) {
  const fs::path dir = freshDirectory("trust-symlink");
  numbered(3).writeTo(dir, "S.DBA");
  const std::string db = (dir / "S.DBA").string();
  fs::create_directories(dir / "real");
  std::ofstream(dir / "real" / "target.csv") << "old";
  ::chmod((dir / "real" / "target.csv").c_str(), 0600);
  fs::create_symlink("real/target.csv", dir / "link.csv");
  // Two hops: chain.csv leads to link.csv, which leads to real/target.csv. Following only the
  // first would replace link.csv with a regular file.
  fs::create_symlink("link.csv", dir / "chain.csv");
  // The target does not exist yet, so this link can only be followed by its text, not by opening
  // what it names.
  fs::create_symlink(dir / "real" / "new.csv", dir / "dangling.csv");
  for (const char* name : {"link.csv", "chain.csv"}) {
    // Reset on each pass, so that the text found after the chain.csv run cannot be left from the
    // link.csv run. Truncating an existing file keeps its mode, so 0600 still stands.
    std::ofstream(dir / "real" / "target.csv") << "old";
    const CliResult r = runZuved({"export", db, "-q", "-o", (dir / name).string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    EXPECT_TRUE(contains(readFile((dir / "real" / "target.csv").string()), "R2")) << name;
    // The mask keeps the nine permission bits. A replacement created with default permissions
    // would usually come out wider than the target's 0600.
    EXPECT_EQ(fs::status(dir / "real" / "target.csv").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
  // No temporary file is left beside the link or the target.
  for (const auto& e : fs::directory_iterator(dir / "real"))
    EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
  // A dangling link creates the file it names.
  const CliResult r =
      runZuved({"export", db, "-q", "-f", "json", "-o", (dir / "dangling.csv").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.csv"));
  EXPECT_TRUE(contains(readFile((dir / "real" / "new.csv").string()), "R2"));
}

TEST(CliTrust, FilesThatAreNotRegularAreToldAsSuchAndNeverWaitedOn) {
  const fs::path dir = freshDirectory("trust-fifo");
  ASSERT_EQ(::mkfifo((dir / "F.DBA").c_str(), 0600), 0);
  // The database is written whole first and then only its data file is swapped for a FIFO, so the
  // definition file stays readable and the complaint must be about the data file.
  numbered(2).writeTo(dir, "P.DBA");
  fs::remove(dir / "P.dbm");
  ASSERT_EQ(::mkfifo((dir / "P.dbm").c_str(), 0600), 0);
  numbered(2).writeTo(dir, "D.DBA");
  fs::remove(dir / "D.dbm");
  // The directory's extension is in upper case while the removed file's was in lower case; the
  // message expected below names D.DBM, so the data file must be found under that spelling too.
  fs::create_directory(dir / "D.DBM");
  struct Case {
    const char* database;
    std::vector<std::string> words;  // export's, check's
  } cases[] = {
      {"F.DBA", {": cannot open: not a regular file (a FIFO)", "not a regular file (a FIFO)"}},
      {"P.DBA",
       {"cannot be opened: not a regular file (a FIFO)", "data-file-unreadable: the data file " +
                                                             (dir / "P.dbm").string() +
                                                             " is not a regular file (a FIFO)"}},
      {"D.DBA",
       {"cannot be opened: not a regular file (a directory)",
        "data-file-unreadable: the data file " + (dir / "D.DBM").string() +
            " is not a regular file (a directory)"}},
  };
  for (const Case& c : cases) {
    const std::string db = (dir / c.database).string();
    // A FIFO opened for reading would wait for a writer forever.
    const CliResult e = runProgram({"timeout", "10", ZUVED_TEST_CLI, "export", db});
    EXPECT_EQ(e.exitCode, 2) << db << e.err;
    EXPECT_TRUE(contains(e.err, c.words[0])) << e.err;
    // timeout exits with 124 when it has to stop the command, which is how a hang shows here. For
    // export, the exact code 2 already rules that out.
    const CliResult k = runProgram({"timeout", "10", ZUVED_TEST_CLI, "check", db});
    EXPECT_NE(k.exitCode, 124) << db;
    EXPECT_NE(k.exitCode, 0) << db;
    EXPECT_TRUE(contains(k.out + k.err, c.words[1])) << k.out << k.err;
  }
}

// One rule for the bytes after the last whole record: export, check and
// view all read it from the host library.
TEST(CliTrust, ExportAndCheckTellTheEndOfTheDataAlike) {
  const fs::path dir = freshDirectory("trust-end");
  maker::DatabaseBuilder open;  // no end mark
  open.text("NAME", 12);
  for (int i = 0; i < 4; ++i) open.row({"R" + std::to_string(i)});
  // Copied before the end mark is added, so both builders hold the same four records and differ
  // only in the mark.
  maker::DatabaseBuilder ended = open;
  ended.endRecord();
  struct Case {
    const char* name;
    // A reference, so both builders must outlive the table.
    const maker::DatabaseBuilder& db;
    std::string tail;
    int exitCode;
    const char* exportWords;
    // The same five bytes "Ada L" are a cut record with exit code 3 when no mark precedes them,
    // and are ignored with exit code 0 after one. A lone 0x1A byte counts as one byte of a cut
    // record, not as an end of the data.
    const char* reason;
  } cases[] = {
      {"CUT.DBA", open, "Ada L", 3, "no end mark: a record cut short, 5 of its", "cut-record"},
      {"ONE.DBA", open, "\x1a", 3, "a record cut short, 1 of its", "cut-record"},
      {"ENDED.DBA", ended, "Ada L", 0, "(end mark)", "end-mark"},
      {"WHOLE.DBA", open, "", 0, "4 records exported", "end-of-file"},
  };
  for (const Case& c : cases) {
    c.db.writeTo(dir, c.name);
    append(dir / fs::path(c.name).replace_extension(".dbm"), c.tail);
    const std::string db = (dir / c.name).string();
    const CliResult e = runZuved({"export", db, "-o", (dir / "out.csv").string()});
    EXPECT_EQ(e.exitCode, c.exitCode) << c.name << e.err;
    EXPECT_TRUE(contains(e.err, c.exportWords)) << e.err;
    const CliResult k = runZuved({"check", db});
    // The code is compared with the same field as export's, so the two commands cannot drift
    // apart.
    EXPECT_EQ(k.exitCode, c.exitCode) << c.name << k.out;
    EXPECT_TRUE(contains(k.out, std::string("(") + c.reason + ")")) << k.out;
    fs::remove(dir / "out.csv");
  }
}

TEST(CliTrust, LiveRecordsAfterAnEarlyEndMarkAreWarnedOfEvenWhenQuiet) {
  const fs::path dir = freshDirectory("trust-after-mark");
  maker::DatabaseBuilder db;
  db.text("NAME", 12);
  db.row({"first"});
  db.endRecord();
  // One record stands before the mark and 4999 after it; the warning must count just the latter,
  // with one thread and with four.
  for (int i = 0; i < 4999; ++i) db.row({"late"});
  db.writeTo(dir, "LATE.DBA");
  const std::string path = (dir / "LATE.DBA").string();
  for (const char* threads : {"1", "4"}) {
    const CliResult r = runZuved({"export", path, "-q", "--threads", threads});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "4999 records after it look live")) << r.err;
    EXPECT_TRUE(contains(r.err, "zuved check " + path)) << r.err;
  }
}

TEST(CliTrust, ADataFileRewrittenInPlaceDuringTheExportExitsWithThree) {
  const fs::path dir = freshDirectory("trust-rewritten");
  // Far more text than a pipe holds, so that the export waits part-way.
  numbered(40000).writeTo(dir, "BIG.DBA");
  const fs::path data = dir / "BIG.dbm";
  // Read before the run: its size sets both the length of the zeros and the byte count expected in
  // the message.
  const std::string bytes = readFile(data.string());
  const CliResult r = runZuved({"export", (dir / "BIG.DBA").string(), "--threads", "1"}, {}, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Zeroed in place, the same size, as dd conv=notrunc does.
    std::fstream out(data, std::ios::binary | std::ios::in | std::ios::out);
    // Opening for both reading and writing does not truncate, so with as many zeros as there were
    // bytes the length never changes and size alone cannot reveal the rewrite.
    const std::string zeros(bytes.size(), '\0');
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  });
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.err, "the data file " + data.string() + " changed during the export (" +
                                  std::to_string(bytes.size()) +
                                  " bytes when opened and at the end, but rewritten or replaced)"))
      << r.err;
}

}  // namespace
}  // namespace zuved::test
