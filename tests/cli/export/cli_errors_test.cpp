// How zuved fails: messages, exit codes, and no output that looks complete.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "damaged_database_builder.h"
#include "run_command.h"
#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// Messages are tested by a part of their text, so that wording around it may change. The match is
// exact in case and blanks, and an empty part is found in any text.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CliErrors, DatabasesThatCannotBeOpenedExitWithTwo) {
  const fs::path dir = freshDirectory("cli-open-errors");
  std::ofstream(dir / "EMPTY.DBA").close();
  std::ofstream(dir / "EMPTY.dbm").close();
  refusedFieldType().writeTo(dir, "BAD.DBA");
  // The builder writes both files of the database, and the data file is then removed. The
  // definition is therefore sound, and the missing file is the only reason left for the failure.
  numbered(1).writeTo(dir, "ALONE.DBA");
  fs::remove(dir / "ALONE.dbm");

  struct Case {
    const char* file;
    // The part after the path. The loop puts "zuved: " and the full path in front, so every
    // message is also tested for naming the file it is about.
    std::string message;
  } cases[] = {
      {"EMPTY.DBA", ": the definition file is empty"},
      {"BAD.DBA", ": field 2 \"N\" has type 9 (0x09); this reader reads types 0 to 8"},
      {"ALONE.DBA", ": no data file beside it: looked for ALONE.dbm in " + dir.string()},
      {"MISSING.DBA", ": cannot open: No such file or directory"},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.file).string();
    // The three commands must fail alike: the same message, exit code 2 and nothing on standard
    // output, so that a script reading the output cannot take a header or an empty table for a
    // result.
    for (const char* command : {"export", "schema", "info"}) {
      const CliResult r = runZuved({command, path});
      EXPECT_EQ(r.exitCode, 2) << c.file << " " << command;
      EXPECT_TRUE(contains(r.err, "zuved: " + path + c.message)) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(CliErrors, DamagedRecordExitsWithThreeAndWritesNoFile) {
  const fs::path dir = freshDirectory("cli-damaged");
  damagedSecondRecord().writeTo(dir, "DMG.DBA");
  // The first record starts at 0, so the damaged second one starts at one record's length, and the
  // message must give that offset. Building the sample a second time gives the same layout as the
  // file written above.
  const uint32_t length = damagedSecondRecord().recordLength();
  // The output has a directory of its own, apart from the database. That lets the test ask whether
  // the directory is empty, which catches a leftover temporary file under any name.
  const fs::path outDir = freshDirectory("cli-damaged-out");
  const fs::path out = outDir / "dmg.json";
  CliResult r =
      runZuved({"export", (dir / "DMG.DBA").string(), "--format", "json", "-o", out.string()});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_TRUE(contains(r.err, "damaged record at offset " + std::to_string(length))) << r.err;
  EXPECT_TRUE(contains(r.err, "after 1 record;")) << r.err;
  EXPECT_TRUE(fs::is_empty(outDir));  // neither the file nor a partial one

  // To stdout the records before it stay, but no JSON array is closed.
  r = runZuved({"export", (dir / "DMG.DBA").string(), "--format", "json", "-q"});
  EXPECT_EQ(r.exitCode, 3);
  // The output ends right after the first object, with no comma, line break or closing bracket. A
  // JSON parser therefore rejects it, and cut output cannot pass for a complete array.
  EXPECT_EQ(r.out, "[\n{\"NAME\":\"first\",\"COLOR\":\"Red\",\"NOTE\":\"ok\"}");
}

// A definition file whose last choice text or mask is cut short opens;
// the record that needs it names the column and the definition file.
TEST(CliErrors, AChoiceOrMaskCutShortNamesItsColumnAndTheDefinitionFile) {
  const fs::path dir = freshDirectory("cli-cut-definition");
  const fs::path outDir = freshDirectory("cli-cut-definition-out");
  struct Case {
    const char* file;
    const char* column;
    bool choice;
  } cases[] = {{"CHOICE.DBA", "COLOR", true}, {"MASK.DBA", "TEL", false}};
  for (const Case& c : cases) {
    testing::DamagedDatabaseBuilder db;
    db.text("NAME", 4);
    if (c.choice)
      db.choice("COLOR", {"Red", "Green", "Blue"});
    else
      db.mask("TEL", "000-0000");
    // The value has to use the damaged text. "Blue" is the last choice and the one that is cut; a
    // row with "Red" would still be read, and the export would succeed.
    db.row({"a", c.choice ? maker::Cell("Blue") : maker::Cell("5551234")});
    db.endRecord();
    // The cut comes after all fields are added, because it is measured from the end of the
    // finished definition. Two bytes are enough to break the last text while the field table stays
    // whole, so the file still opens.
    db.truncateDefinition(db.build().definition.size() - 2);
    db.writeTo(dir, c.file);
    const std::string path = (dir / c.file).string();
    // One thread and four must report the same column, offset and file, although with several
    // threads the error may arise on a thread other than the one that reports it.
    for (const char* threads : {"1", "4"}) {
      const CliResult r = runZuved(
          {"export", path, "-q", "--threads", threads, "-o", (outDir / "out.csv").string()});
      EXPECT_EQ(r.exitCode, 3) << c.file;
      EXPECT_TRUE(contains(r.err, std::string("the value of column \"") + c.column +
                                      "\" in the record at offset 0 of " +
                                      (dir / c.file).replace_extension(".dbm").string() +
                                      " cannot be read"))
          << r.err;
      EXPECT_TRUE(contains(r.err, "lies past the end of the definition file " + path)) << r.err;
      // The exit code is 3, as for a damaged record, but the record itself is sound. Calling it
      // damaged would send the user to the wrong file, so the message has to point to the
      // definition instead.
      EXPECT_FALSE(contains(r.err, "damaged record")) << r.err;
      EXPECT_TRUE(fs::is_empty(outDir));
    }
  }
}

// A data file that is there but cannot be opened is reported with its
// cause, never as missing: the descriptors run out at some limit.
TEST(CliErrors, ADataFileThatCannotBeOpenedIsNotReportedMissing) {
  const fs::path dir = freshDirectory("cli-unopened-data");
  numbered(2).writeTo(dir, "T.DBA");
  const std::string path = (dir / "T.DBA").string();
  bool seen = false;
  bool sanitizerFailed = false;
  // A limit of 3 leaves room only for standard input, output and error, and each step allows one
  // more open file. Which limit lets the definition open but not the data file depends on the
  // system, so a range is tried and one hit is enough.
  for (int limit = 3; limit <= 16; ++limit) {
    // The shell sets the limit for itself and then becomes zuved through `exec`, so zuved runs
    // under that limit while the test process keeps its own.
    const CliResult r = runProgram({"/bin/sh", "-c",
                                    "ulimit -n " + std::to_string(limit) + " && exec " +
                                        ZUVED_TEST_CLI + " export -q " + path});
    // A sanitizer's runtime needs descriptors of its own and fails first
    // at such limits; those runs tell nothing about zuved.
    if (contains(r.err, "runtime error:") || contains(r.err, "Sanitizer")) {
      sanitizerFailed = true;
      continue;
    }
    // At other limits the run may fail for other reasons or succeed, and neither is tested. The
    // one thing forbidden at every limit is to say that the data file is not there.
    EXPECT_FALSE(contains(r.err, "no data file beside it")) << limit << ": " << r.err;
    if (contains(r.err, ": its data file " + (dir / "T.dbm").string() +
                            " cannot be opened: Too many open files")) {
      EXPECT_EQ(r.exitCode, 2);
      seen = true;
    }
  }
  // The test is skipped only if the expected message never came and a sanitizer got in the way.
  // Without a sanitizer, a message that never appears is a failure.
  if (!seen && sanitizerFailed)
    GTEST_SKIP() << "the sanitizer runtime fails at every limit where the data file would";
  EXPECT_TRUE(seen);
}

TEST(CliErrors, UsageErrorsExitWithOne) {
  const fs::path dir = freshDirectory("cli-usage");
  numbered(2).writeTo(dir, "A.DBA");
  numbered(2).writeTo(dir, "B.DBA");
  const std::string a = (dir / "A.DBA").string(), b = (dir / "B.DBA").string();
  struct Case {
    // The arguments after the program's name. The first case has none at all, and the second a
    // subcommand without its database.
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "A subcommand is required"},
      {{"export"}, "DB is required"},
      {{"export", a, "--format", "xml"}, "unknown format \"xml\""},
      {{"export", a, "--encoding", "klingon"}, "unknown code page"},
      {{"export", a, "--encoding", "UTF-8"}, "not a single-byte code page"},
      {{"export", a, "--encoding", ""}, "the code page's name is empty"},
      {{"export", a, "--encoding", "EBCDIC-US"}, "does not keep ASCII as it is"},
      {{"export", a, "--columns", "NAME,NOPE"}, "no column named \"NOPE\""},
      {{"export", a, "--delimiter", "ab"}, "--delimiter"},
      {{"export", a, b}, "several databases need --output"},
      {{"export", a, "--jobs", "0"}, "jobs"},
      // An empty value is no value, not the option's default.
      {{"export", a, "--limit", ""}, "--limit: an empty value"},
      {{"export", a, "--columns", ""}, "--columns: an empty value"},
      {{"export", a, "--column", ""}, "--column: an empty value"},
      {{"export", a, "-o", ""}, "--output: an empty value"},
      {{"export", a, "--filter", ""}, "--filter: an empty value"},
      {{"export", a, "--columns", "NAME,"}, "--columns names an empty column"},
      {{"export", a, "--columns", "\"NAME"}, "a quote that is not closed"},
      {{"export", a, "--bogus"}, "bogus"},
  };
  for (const Case& c : cases) {
    const CliResult r = runZuved(c.args);
    // Code 1 keeps mistakes in the command line apart from databases that cannot be opened, which
    // give 2. The databases here are sound, so nothing but the arguments can be at fault.
    EXPECT_EQ(r.exitCode, 1) << c.message;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
  }
}

TEST(CliErrors, HelpVersionAndAnotherFilter) {
  CliResult r = runZuved({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(contains(r.out, "Exit codes: 0 success; 1 usage error; 2"));
  EXPECT_TRUE(contains(r.out, "141, 143 ended by SIGHUP, SIGINT,\nSIGPIPE")) << r.out;
  for (const char* command : {"info", "schema", "export", "check", "make"}) {
    r = runZuved({command, "--help"});
    EXPECT_EQ(r.exitCode, 0) << command;
    EXPECT_TRUE(contains(r.out, "Exit codes")) << command;
    EXPECT_TRUE(contains(r.out, "; 4 ")) << command << ": every command can fail to write";
  }
  // The --format help has a line for each format, from the format's entry.
  r = runZuved({"export", "--help"});
  // The blanks inside these texts are part of the test: they hold the columns of the help in line,
  // and a line end shows that nothing follows on that line.
  for (const char* line : {" csv       comma-separated values", " markdown  a Markdown table\n",
                           " sqlite    an SQLite database file, floats at full precision; several "
                           "databases into one file; needs "
                           "--output\n",
                           "several databases into one file; needs --output\n",
                           "--no-header                 for --format csv or tsv: no header line\n"})
    EXPECT_TRUE(contains(r.out, line)) << line << "\n" << r.out;
  r = runZuved({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(contains(r.out, "zuved 0.")) << r.out;

  const fs::path dir = freshDirectory("cli-filter");
  numbered(1).writeTo(dir, "A.DBA");
  const std::string a = (dir / "A.DBA").string();
  r = runZuved({"export", a, "--filter", "/nonexistent/lib.so"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(contains(r.err, "cannot load the filter /nonexistent/lib.so")) << r.err;
  // libm is a real library that loads without trouble but is no filter. This covers the step after
  // loading, which the path that does not exist cannot reach, and shows that the environment
  // variable is followed as the option is.
  r = runZuved({"export", a, "-q"}, {"ZUVED_FILTER=libm.so.6"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(contains(r.err, "not a zuved filter")) << r.err;
  r = runZuved({"export", a, "-q"}, {std::string("ZUVED_FILTER=") + ZUVED_TEST_FILTER});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// zuved starts without the network client libraries, which zuved-network
// links; a run that needs them is handed over to it, and where it is
// missing the run is refused in words, not by the dynamic loader.
TEST(CliErrors, NetworkPartsLiveInZuvedNetworkAlone) {
  // `readelf -d` lists the libraries that the program itself asks the loader for. It reads the
  // file without running it, so the answer does not depend on what is installed.
  const CommandResult needed = runCommand({"readelf", "-d", ZUVED_TEST_CLI});
  ASSERT_EQ(needed.exitCode, 0) << needed.err;
  for (const char* library : {"libpq", "libmariadb", "libcpp-httplib"})
    EXPECT_FALSE(contains(needed.out, library)) << library << " in\n" << needed.out;

  const fs::path dir = freshDirectory("cli-network-part");
  fs::create_directories(dir / "bin");
  // The program looks for its network part from where it stands itself, in `../libexec/zuved`. A
  // copy in an otherwise empty tree therefore finds none, even if the build has made one.
  fs::copy_file(ZUVED_TEST_CLI, dir / "bin" / "zuved");
  numbered(2).writeTo(dir, "T.DBA");
  const std::string db = (dir / "T.DBA").string();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"serve", dir.string()},
           {"export", db, "--db", "postgresql:///nowhere"},
           {"sql", "SELECT 1", db, "--db", "mysql://u@localhost/nowhere"}}) {
    std::vector<std::string> argv{(dir / "bin" / "zuved").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const CommandResult r = runCommand(argv);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(
        r.err, "zuved: cannot start " + (dir / "libexec" / "zuved" / "zuved-network").string()))
        << r.err;
  }
  // Parsed first: a mistake is answered by zuved itself.
  const CommandResult r = runCommand({(dir / "bin" / "zuved").string(), "serve", "--port", "x"});
  // Code 1 shows that the bad port was found before the network part was looked for. Had the order
  // been the other way round, this copy would have ended with 2, as in the loop above.
  EXPECT_EQ(r.exitCode, 1) << r.err;
}

}  // namespace
}  // namespace zuved::test
