// What zuved writes where: never onto an input, never in place of a file it
// was not asked to replace, every value escaped, every option taken at its
// word, and every failed write told with its own exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// An empty part is found in every text, so a case needs a message that says something.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs a shell command line (for redirections and limits zuved cannot set).
CliResult shell(const std::string& line) { return runProgram({"/bin/sh", "-c", line}); }

// The path is put into shell lines without quotes, so it must hold no blanks or characters special
// to the shell. The same goes for the directories of the tests that use it.
std::string zuvedCommand() { return ZUVED_TEST_CLI; }

// The output is compared with the inputs as files, not as path texts: a symlink and a path with an
// extra "." are refused as well. Neither the definition nor the data file may be the target, and
// --replace does not lift the refusal.
TEST(CliOutputs, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  const fs::path dir = freshDirectory("cli-output-onto-input");
  numbered(3).writeTo(dir, "T.DBA");
  numbered(2).writeTo(dir, "U.DBA");
  fs::create_symlink(dir / "T.dbm", dir / "link.csv");
  const std::string t = (dir / "T.DBA").string(), u = (dir / "U.DBA").string();
  // Read before the first run, as the reference for the checks after each case.
  const std::string definition = readFile(t), data = readFile((dir / "T.dbm").string());
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"export", t, "-o", (dir / "T.dbm").string()}},
      {{"export", t, "-o", (dir / "T.DBA").string()}},
      {{"export", t, "-f", "sqlite", "--replace", "-o", (dir / "T.dbm").string()}},
      {{"export", t, "-o", (dir / "link.csv").string()}},             // a symlink to the data file
      {{"export", t, "-o", (dir / "." / "T.dbm").string()}},          // another name for it
      {{"export", u, "-f", "json", "-o", (dir / "U.dbm").string()}},  // its own data file
      {{"export", t, "-f", "xlsx", "-o", (dir / "T.dbm").string()}},
      {{"export", t, u, "-f", "xlsx", "-o", (dir / "U.dbm").string()}},  // one book of both
  };
  // The checks on T run after every case, so a damaged file is reported at the case that did it.
  for (const Case& c : cases) {
    const CliResult r = runZuved(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args.back();
    EXPECT_TRUE(contains(r.err, "is the input")) << r.err;
    EXPECT_EQ(readFile(t), definition);
    EXPECT_EQ(readFile((dir / "T.dbm").string()), data);
  }
  // U is the target in two cases, one of them as the second input of a shared book. Its data file
  // must still have the size the builder gives two records.
  EXPECT_EQ(readFile((dir / "U.dbm").string()).size(), numbered(2).dataSize());
}

// Each format is written twice to the same path: first as a new file, whose mode comes from the
// umask, then over a file whose mode and owner were changed in between.
TEST(CliOutputs, AReplacedFileKeepsItsModeAndOwnerAndANewOneTheUmask) {
  const fs::path dir = freshDirectory("cli-output-mode");
  numbered(3).writeTo(dir, "T.DBA");
  const std::string db = (dir / "T.DBA").string();
  for (const char* format : {"csv", "sqlite", "xlsx"}) {
    SCOPED_TRACE(format);
    const fs::path out = dir / (std::string("out.") + format);
    fs::remove(out);
    std::vector<std::string> args{"export", db, "-q", "-f", format, "-o", out.string()};
    // The child process inherits the umask. It is put back right after the run, before an ASSERT
    // can leave the test, or all later tests in this process would create files under 027.
    const mode_t old = ::umask(027);
    CliResult r = runZuved(args);
    ::umask(old);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // 0666 without the bits of 027 is 0640: the group loses write, others lose everything.
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // 0666 less the umask

    // 0600 differs from the 0640 of the first run, so finding it again shows that the mode was
    // carried over from the replaced file.
    ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
    // Giving a file to another user takes root, so the owner is checked only when the tests run as
    // root.
    const bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
    }
    // zuved takes --replace with --format sqlite only. The other two formats replace an existing
    // file without it and would refuse the option.
    if (std::string(format) == "sqlite") args.push_back("--replace");
    r = runZuved(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    if (root) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
  }
}

// On Linux /dev/full can be opened, but every write to it fails for lack of space. Short outputs
// such as --version usually sit in a buffer until the end, so the failure may show only when it is
// flushed, and the exit code must still tell it.
TEST(CliOutputs, AFailedWriteExitsWithFourForEveryCommand) {
  const fs::path dir = freshDirectory("cli-output-full");
  numbered(3).writeTo(dir, "T.DBA");
  const std::string db = (dir / "T.DBA").string();
  const std::string z = zuvedCommand();
  for (const std::string& line : {
           z + " info " + db + " > /dev/full",
           z + " schema " + db + " > /dev/full",
           z + " schema " + db + " --json > /dev/full",
           z + " schema " + db + " --sql postgres > /dev/full",
           z + " export " + db + " -q > /dev/full",
           z + " export " + db + " -q -f json -o /dev/full",
           z + " export " + db + " -q -f xlsx -o /dev/full",
           z + " check " + db + " > /dev/full",
           z + " check " + db + " --json > /dev/full",
           z + " --help > /dev/full",
           z + " export --help > /dev/full",
           z + " --version > /dev/full",
       }) {
    const CliResult r = shell(line);
    EXPECT_EQ(r.exitCode, 4) << line;
    // Only stdout is redirected in these lines, so the message can still be read from stderr.
    EXPECT_TRUE(contains(r.err, "zuved: ")) << line;
    EXPECT_TRUE(contains(r.err, "cannot write")) << r.err;
  }
}

// Each sheet of a book keeps a file open until the book is closed: under a
// low open-file limit the message names the limit, and the library's own
// "Memory allocation failed" is not shown.
TEST(CliOutputs, AWorkbookPastTheOpenFileLimitSaysSo) {
  const fs::path dir = freshDirectory("cli-output-nofile");
  // The limit is set in the shell and inherited by zuved. With 16 descriptors, three of them
  // normally the standard streams, the 30 sheets of the book cannot all keep a file open.
  std::string line =
      "ulimit -n 16; " + zuvedCommand() + " export -q -f xlsx -o " + (dir / "all.xlsx").string();
  for (int i = 0; i < 30; ++i) {
    const std::string name = "D" + std::to_string(i) + ".DBA";
    numbered(1).writeTo(dir, name);
    line += " " + (dir / name).string();
  }
  const CliResult r = shell(line);
  // Exit code 2, not the 4 of a failed write to the output.
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_TRUE(contains(r.err, "Too many open files (a sheet keeps a file open")) << r.err;
  // The workbook library's own lines ("[ERROR][./src/...]") are not shown.
  EXPECT_FALSE(contains(r.err, "[ERROR]")) << r.err;
  EXPECT_FALSE(contains(r.err, "Memory allocation failed")) << r.err;
  // A book that could not be finished leaves no file under its final name.
  EXPECT_FALSE(fs::exists(dir / "all.xlsx"));
}

// The row is x, a null and an empty text. --null stands for the null only, so C stays empty
// whatever text is given.
TEST(CliOutputs, TheNullTextAndEmptyValuesAreWrittenAsValues) {
  const fs::path dir = freshDirectory("cli-output-null");
  maker::DatabaseBuilder db;
  db.text("A", 4);
  db.number("B", 2);  // empty: a null
  db.text("C", 4);    // empty: an empty text
  db.row({"x", maker::Cell::empty(), ""});
  db.endRecord();
  db.writeTo(dir, "N.DBA");
  const std::string path = (dir / "N.DBA").string();
  // The null text is escaped like a value of its format. In CSV "x has its quote doubled and is
  // then enclosed, giving """x". TSV writes a tab as \t and a line break as \n, and Markdown puts
  // a backslash before the bar.
  struct Case {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{"--null", "a,b"}, "A,B,C\r\nx,\"a,b\",\r\n"},
      {{"--null", "\"x"}, "A,B,C\r\nx,\"\"\"x\",\r\n"},
      {{"--null", "l1\nl2"}, "A,B,C\r\nx,\"l1\nl2\",\r\n"},
      {{"-f", "tsv", "--null", "a\tb\nc"}, "A\tB\tC\nx\ta\\tb\\nc\t\n"},
      {{"-f", "markdown", "--null", "a|b"},
       "| A | B | C |\n| --- | ---: | --- |\n| x | a\\|b |  |\n"},
      // One column: an empty value is "", not a blank line readers skip.
      {{"--columns", "C"}, "C\r\n\"\"\r\n"},
      {{"--columns", "B", "--no-header"}, "\"\"\r\n"},
      {{"--columns", "B", "--null", "-"}, "B\r\n-\r\n"},
  };
  // Rows formatted on the reading threads are written as the writer writes them.
  for (const char* threads : {"1", "4"})
    for (const Case& c : cases) {
      // One thread and four must give the same bytes, so every case runs with both.
      std::vector<std::string> args{"export", path, "-q", "--threads", threads};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const CliResult r = runZuved(args);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.out, c.out) << c.options.back() << ", --threads " << threads;
    }
}

// Every case must fail with exit code 1, its message on stderr and nothing on stdout. The --db
// cases are refused for their options or URL, so they need no server.
TEST(CliOutputs, OptionsThatWouldBeIgnoredOrMisreadAreRefused) {
  const fs::path dir = freshDirectory("cli-output-options");
  numbered(2).writeTo(dir, "T.DBA");
  const std::string t = (dir / "T.DBA").string();
  // The limits sit at the edges of the range: 4294967296 is one above the highest count, and
  // 18446744073709551616 is 2 to the 64th, which would wrap to 0 in a 64-bit number. Repeated
  // columns are found after names are matched ignoring case, so in N,name,n the last is N again.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"exprot", t},
       "zuved: unknown command \"exprot\"; did you mean export? (the commands are info, schema, "
       "export"},
      {{"export", t, "--bogus"}, "zuved: The following argument was not expected: --bogus"},
      {{"export", t, "--limit", "-1"},
       "--limit takes a number of records from 0 to 4294967295, not \"-1\""},
      {{"export", t, "--limit", "4294967296"}, "not \"4294967296\""},
      {{"export", t, "--limit", "18446744073709551616"}, "--limit takes"},
      {{"export", t, "--limit", "1e3"}, "--limit takes"},
      {{"export", t, "--columns", "NAME,NAME"}, "--columns names \"NAME\" twice"},
      {{"export", t, "--columns", "N,name,n"}, "--columns names \"N\" twice"},
      {{"export", t, "--dialect", "postgres"}, "--dialect works with --format sql only"},
      {{"export", t, "-f", "json", "--delimiter", ";"}, "--delimiter works with --format csv only"},
      {{"export", t, "-f", "tsv", "--delimiter", ";"}, "--delimiter works with --format csv only"},
      {{"export", t, "-f", "json", "--no-header"},
       "--no-header works with --format csv or tsv only"},
      {{"export", t, "-f", "ndjson", "--null", "x"},
       "--null works with --format csv, tsv or markdown only"},
      {{"export", t, "-f", "sql", "--exact"},
       "--exact works with --format csv, tsv, json, ndjson or markdown only"},
      {{"export", t, "--date-order", "dmy"}, "--date-order works with --dates iso only"},
      {{"export", t, "--century-pivot", "30"}, "--century-pivot works with --dates iso only"},
      {{"export", t, "--replace"}, "--replace works with --format sqlite only"},
      {{"export", t, "-f", "xlsx", "-o", (dir / "x.xlsx").string(), "--null", "-"},
       "--null works with --format csv, tsv or markdown only"},
      {{"export", t, "-f", "xlsx", "-o", (dir / "x.xlsx").string(), "--exact"},
       "--exact works with --format csv, tsv, json, ndjson or markdown only"},
      {{"export", t, "-f", "xlsx", "-o", "-"}, "--format xlsx needs --output"},
      {{"export", t, "-f", "sqlite", "-o", (dir / "x.sqlite").string(), "--append", "--replace"},
       "--append and --replace exclude each other"},
      {{"export", t, "-f", "sqlite", "-o", "-"}, "--format sqlite needs --output"},
      {{"export", t, "-f", "json", "--eol", "lf"}, "--eol works with --format csv or tsv only"},
      {{"export", t, "-f", "tsv", "--quote", "all"}, "--quote works with --format csv only"},
      {{"export", t, "-f", "markdown", "--bom"}, "--bom works with --format csv or tsv only"},
      {{"export", t, "--names", "lower"}, "--names works with --format sql or sqlite only"},
      // The mark would say UTF-8 of bytes passed on unchanged.
      {{"export", t, "--bom", "--encoding", "raw"},
       "--bom marks the output as UTF-8, but with --encoding raw"},
      {{"sql", "SELECT 1", t, "--bom", "--encoding", "raw"}, "--bom marks the output as UTF-8"},
      // --db: a server of its own kind, in the sql format's place.
      {{"export", t, "--db", "pg://u:Pw-1@h/d"},
       "--db takes a URL that begins postgresql://, postgres://, mysql:// or mariadb://"},
      {{"export", t, "--db", "postgresql:///d", "-o", (dir / "x.sql").string()},
       "--output excludes --db"},
      {{"export", t, "--db", "postgresql:///d", "-f", "csv"}, "it takes no --format csv"},
      {{"export", t, "--db", "mariadb://u@h/d", "--dialect", "postgres"},
       "--dialect postgres contradicts --db, whose server takes mysql"},
      {{"export", t, "--db", "mysql://u@h/d", "--delimiter", ";"},
       "--delimiter works with --format csv only"},
      {{"sql", "SELECT 1", t, "--db", "postgresql:///d", "-f", "json"},
       "it takes no --format json"},
  };
  for (const Case& c : cases) {
    const CliResult r = runZuved(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.message;
    // Only a part of the message is compared, so the wording around it may change without touching
    // the case.
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Refusing --append together with --replace must come before the database file is created.
  EXPECT_FALSE(fs::exists(dir / "x.sqlite"));
}

// Covers options, commands, formats, option values and column names. A suggestion is made only
// when something is close: xml gets the list of formats instead.
TEST(CliOutputs, MistypedNamesAreAnsweredWithTheClosest) {
  const fs::path dir = freshDirectory("cli-output-mistyped");
  numbered(2).writeTo(dir, "T.DBA");
  const std::string t = (dir / "T.DBA").string();
  // A message that ends in \n also fixes where the line ends, so "some" must get no suggestion
  // after "minimal or all". With --fromat=csv the part after the equals sign is repeated but does
  // not hinder the match, and for two wrong options each gets its own suggestion. Column names are
  // compared ignoring case, so nam leads to NAME.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"export", t, "--fromat", "csv"},
       "zuved: The following argument was not expected: --fromat; did you mean --format?\n"},
      {{"export", t, "--fromat=csv"}, "--fromat=csv; did you mean --format?"},
      {{"sql", "SELECT 1", t, "--qoute", "all"}, "--qoute; did you mean --quote?"},
      {{"export", t, "--nul", "-", "--no-headr"},
       "; --nul: did you mean --null?; --no-headr: did you mean --no-header?"},
      {{"schema", t, "--jsn"}, "did you mean --json?"},
      {{"exprot", t}, "unknown command \"exprot\"; did you mean export?"},
      {{"chek", t}, "unknown command \"chek\"; did you mean check?"},
      {{"export", t, "-f", "csvv"}, "zuved: unknown format \"csvv\"; did you mean csv?\n"},
      {{"sql", "SELECT 1", t, "-f", "jsno"}, "unknown format \"jsno\"; did you mean json?"},
      {{"export", t, "-f", "xml"},
       "unknown format \"xml\"; the formats are csv, tsv, json, ndjson, markdown, sql, sqlite or "
       "xlsx"},
      {{"export", t, "-f", "sql", "--dialect", "postgress"},
       "--dialect: \"postgress\" is not one of sqlite, postgres or mysql; did you mean postgres?"},
      {{"export", t, "-f", "sql", "--names", "snek"}, "did you mean snake?"},
      {{"export", t, "--quote", "some"}, "--quote: \"some\" is not one of minimal or all\n"},
      {{"export", t, "--columns", "NMAE"}, "no column named \"NMAE\"; did you mean \"NAME\"?"},
      {{"export", t, "--column", "nam"}, "no column named \"nam\"; did you mean \"NAME\"?"},
  };
  for (const Case& c : cases) {
    const CliResult r = runZuved(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.message;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// The first row has a comma to be quoted and a null, the second an empty text and a number, so
// each convention shows on all four.
TEST(CliOutputs, CsvAndTsvConventions) {
  const fs::path dir = freshDirectory("cli-output-conventions");
  maker::DatabaseBuilder db;
  db.text("A", 6);
  db.number("B", 2);
  db.row({"x,y", maker::Cell::empty()});
  db.row({"", 7});
  db.endRecord();
  db.writeTo(dir, "C.DBA");
  const std::string path = (dir / "C.DBA").string();
  const std::string bom = "\xEF\xBB\xBF";
  // With --quote all the null text N stays bare while the empty text becomes "" and 7 becomes "7",
  // so a reader can tell a null from a value. The byte order mark comes once, before the header
  // or, without one, before the first row. TSV leaves x,y unquoted, as the comma does not part its
  // fields.
  struct Case {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{}, "A,B\r\n\"x,y\",\r\n,7\r\n"},
      {{"--eol", "lf"}, "A,B\n\"x,y\",\n,7\n"},
      {{"--quote", "all", "--null", "N"}, "\"A\",\"B\"\r\n\"x,y\",N\r\n\"\",\"7\"\r\n"},
      {{"--bom", "--no-header"}, bom + "\"x,y\",\r\n,7\r\n"},
      {{"-f", "tsv", "--eol", "crlf", "--bom"}, bom + "A\tB\r\nx,y\t\r\n\t7\r\n"},
  };
  // Rows formatted on the reading threads are written as the writer writes them.
  for (const char* threads : {"1", "4"})
    for (const Case& c : cases) {
      std::vector<std::string> args{"export", path, "-q", "--threads", threads};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const CliResult r = runZuved(args);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.out, c.out) << args.back() << ", --threads " << threads;
    }
  // zuved sql writes its result by the same options.
  const CliResult r = runZuved({"sql", "SELECT A AS \"the A\" FROM C", path, "-q", "--quote", "all",
                                "--eol", "lf", "--bom"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, bom + "\"the A\"\n\"x,y\"\n\"\"\n");
}

TEST(CliOutputs, DashIsStandardOutput) {
  const fs::path dir = freshDirectory("cli-output-dash");
  numbered(2).writeTo(dir, "T.DBA");
  // Runs inside dir with a relative database name, so a file called "-" made by mistake would land
  // where the last check looks for it.
  const CliResult r =
      shell("cd " + dir.string() + " && exec " + zuvedCommand() + " export T.DBA -q -o -");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "NAME,N\r\nR0,0\r\nR1,1\r\n");
  EXPECT_FALSE(fs::exists(dir / "-"));
}

TEST(CliOutputs, ManyJobsStayWithinTheDescriptorLimit) {
  const fs::path dir = freshDirectory("cli-output-jobs");
  const fs::path out = dir / "out";
  // Made beforehand, so that -o names an existing directory to put one file per database in.
  fs::create_directory(out);
  // 40 jobs at once, each with an input and an output open, would need far more than 24
  // descriptors. zuved has to get through all databases within the limit instead of failing some.
  std::string line =
      "ulimit -n 24 && exec " + zuvedCommand() + " export -q --jobs 40 -o " + out.string();
  for (int i = 0; i < 40; ++i) {
    const std::string name = "D" + std::to_string(i) + ".DBA";
    numbered(3).writeTo(dir, name);
    line += " " + (dir / name).string();
  }
  const CliResult r = shell(line);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // No complaint is expected either: with -q the run stays silent although the limit is too low
  // for the jobs asked for.
  EXPECT_EQ(r.err, "");
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++files;
  // One file for each database. A missing export or a temporary file left behind would change the
  // count.
  EXPECT_EQ(files, 40u);
}

}  // namespace
}  // namespace zuved::test
