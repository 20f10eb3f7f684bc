// The zuved binary on databases made by the maker; expected outputs are
// files under cli/.
#include <gtest/gtest.h>

#include <filesystem>

#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// Databases are written once and shared by the tests, which read them through db() and compare
// with files through expected(). A test that needs other data adds its own database to the same
// directory, so its name must not be one already used there, such as ALL.DBA or CP.DBA. googletest
// runs the set-up once per suite, so the derived CliFormats runs it again and sets the same static
// dir_.
class CliExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = freshDirectory("cli-export");
    allTypes().writeTo(dir_, "ALL.DBA");
    // The third argument names the data file. Without it the extension is written in lower case,
    // as in the T.dbm that a plain writeTo leaves beside T.DBA.
    allTypes().writeTo(dir_, "UPPER.DBA", "UPPER.DBM");  // found only by case
    codePageText().writeTo(dir_, "CP.DBA");
  }
  static std::string db(const char* name) { return (dir_ / name).string(); }
  // The file is compared whole, so line ends and a final newline count too.
  static std::string expected(const char* file) {
    return readFile(std::string(ZUVED_TEST_CASES) + "/" + file);
  }
  static fs::path dir_;
};
fs::path CliExport::dir_;

struct FormatCase {
  const char* name;
  std::vector<std::string> args;  // after "export DB -q"
  const char* expectedFile;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class CliFormats : public CliExport, public ::testing::WithParamInterface<FormatCase> {};

// Each case runs the same database through another set of options, appended after the common ones.
// For tsv the command becomes "export <dir>/ALL.DBA -q --format tsv".
TEST_P(CliFormats, ExportsEveryFieldTypeAndValueForm) {
  const FormatCase& c = GetParam();
  std::vector<std::string> args{"export", db("ALL.DBA"), "-q"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CliResult r = runZuved(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // This holds only because of -q, since a plain export ends with a summary line on stderr.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected(c.expectedFile));
}

// The last argument turns each case's name into the test's name. googletest takes only letters,
// digits and underscores there and wants no name twice, hence ndjson_exact with an underscore.
INSTANTIATE_TEST_SUITE_P(
    Formats, CliFormats,
    ::testing::Values(
        FormatCase{"csv", {}, "all_types.csv"},
        FormatCase{"tsv", {"--format", "tsv"}, "all_types.tsv"},
        FormatCase{"json", {"--format", "json"}, "all_types.json"},
        FormatCase{"ndjson_exact", {"--format", "ndjson", "--exact"}, "all_types_exact.ndjson"},
        FormatCase{"markdown", {"--format", "markdown", "--null", "NULL"}, "all_types.md"},
        FormatCase{
            "selected",
            {"--delimiter", ";", "--no-header", "--null", "\\N", "--columns", "COLOR,name,PRICE"},
            "all_types_selected.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliExport, SchemaAsTableAndAsJson) {
  CliResult r = runZuved({"schema", db("ALL.DBA")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, expected("all_types_schema.txt"));
  r = runZuved({"schema", db("ALL.DBA"), "--json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, expected("all_types_schema.json"));
}

// Characters, not bytes: every row of the column table as wide as the
// header, whatever the names hold beyond ASCII.
TEST_F(CliExport, SchemaAndInfoPadTheirTablesByDisplayWidth) {
  // No end record is added, as this database is only described by schema and info and its rows are
  // never exported.
  maker::DatabaseBuilder norsk;
  // A hex escape takes every hex digit that follows it. The k after \x86 ends it, while a letter
  // from a to f or a digit would have become part of it.
  norsk.text("Spr\x86kkode", 6);    // cp865: Språkkode
  norsk.number("\x9B\x91\x86", 2);  // øæå
  norsk.text("Name", 4);
  norsk.row({"no", 1, "x"});
  norsk.writeTo(dir_, "NORSK.DBA");
  // Counts the bytes that begin a character: UTF-8 continuation bytes have the form 10xxxxxx and
  // are left out. Språkkode is 10 bytes but counts as 9.
  const auto codePoints = [](const std::string& line) {
    size_t n = 0;
    for (unsigned char c : line) n += (c & 0xC0) != 0x80;
    return n;
  };
  for (const char* command : {"schema", "info"}) {
    const CliResult r = runZuved({command, db("NORSK.DBA"), "--encoding", "cp865"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Drops what comes before the table's header. If the header is missing, find gives npos and
    // substr throws, which fails the test.
    const std::string table = r.out.substr(r.out.find("  #  name"));
    // The delivered kind, then the role every output gives the column.
    EXPECT_NE(table.find("Spr\xC3\xA5kkode  string  text "), std::string::npos) << table;
    // The name column is 9 characters wide, for Språkkode, and two blanks part it from the next.
    // The 3 characters of øæå therefore take 8 blanks; padding by its 6 bytes would give only 5.
    EXPECT_NE(table.find("\xC3\xB8\xC3\xA6\xC3\xA5        int32   integer "), std::string::npos)
        << table;
    size_t lines = 0, width = 0;
    for (size_t at = 0; at < table.size(); ++lines) {
      const size_t end = table.find('\n', at);
      const std::string line = table.substr(at, end - at);
      // The header sets the width that every later line must have.
      if (lines == 0) width = codePoints(line);
      EXPECT_EQ(codePoints(line), width) << command << ":\n" << table;
      at = end + 1;
    }
    // The header and three fields. The count runs to the end of the output, so nothing may follow
    // the table.
    EXPECT_EQ(lines, 4u) << table;
  }
}

// The same stored byte, 0x9B, is read under two code pages and then passed through unchanged by
// raw.
TEST_F(CliExport, CodePageConvertsTextToUtf8) {
  struct Case {
    const char* encoding;
    std::string word;
  } cases[] = {
      {"cp865", "s\xC3\xB8l"},  // o with stroke
      {"cp437", "s\xC2\xA2l"},  // cent sign
      {"raw", "s\x9Bl"},
  };
  for (const Case& c : cases) {
    const CliResult r =
        runZuved({"export", db("CP.DBA"), "-q", "--no-header", "--encoding", c.encoding});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "plain\r\n" + c.word + "\r\n") << c.encoding;
  }
}

// A byte the code page has no character for becomes U+FFFD, counted and
// told once with the first field and record, read on one thread or several.
TEST_F(CliExport, BytesWithoutACharacterAreCountedAndTold) {
  maker::DatabaseBuilder gaps;
  gaps.number("N", 2);
  gaps.text("WORD", 8);
  gaps.row({1, "plain"});
  // 0x81 and 0x8D have no character in cp1252. Record 2 holds one such byte and record 3 two,
  // which makes the 3 bytes of the message.
  gaps.row({2, "a\x81z"});
  gaps.row({3, "\x8D\x81"});
  gaps.endRecord();
  gaps.writeTo(dir_, "GAPS.DBA");
  // With four threads the totals must still add up to 3, and the first place told must be the
  // first in record order, not the first that a thread came upon.
  for (const char* threads : {"1", "4"}) {
    const CliResult r = runZuved({"export", db("GAPS.DBA"), "-q", "--no-header", "--encoding",
                                  "cp1252", "--threads", threads});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1,plain\r\n2,a\xEF\xBF\xBDz\r\n3,\xEF\xBF\xBD\xEF\xBF\xBD\r\n");
    // The warning is written in spite of -q, which silences the summary line but not this.
    EXPECT_NE(r.err.find("3 bytes have no character in cp1252 and became U+FFFD (the first in "
                         "field WORD of record 2); name the database's code page with --encoding"),
              std::string::npos)
        << threads << ": " << r.err;
    // Only the columns exported are counted.
    const CliResult numbers = runZuved({"export", db("GAPS.DBA"), "-q", "--no-header", "--encoding",
                                        "cp1252", "--threads", threads, "--columns", "N"});
    EXPECT_EQ(numbers.exitCode, 0) << numbers.err;
    EXPECT_EQ(numbers.out, "1\r\n2\r\n3\r\n");
    EXPECT_EQ(numbers.err, "") << threads;
  }
}

// A column is named exactly, or by the one name it matches ignoring case;
// a name with a comma is quoted in --columns or given alone with --column.
TEST_F(CliExport, ColumnsByExactNameCaseAndComma) {
  // Name and NAME differ only by case, so an exact match has to win over one that ignores case.
  maker::DatabaseBuilder names;
  names.text("Name", 4);
  names.text("NAME", 4);
  names.text("a,b", 4);
  names.text("Other", 4);
  names.row({"n1", "N2", "ab", "o"});
  names.endRecord();
  names.writeTo(dir_, "NAMES.DBA");
  const std::string d = db("NAMES.DBA");
  // The heading shows the name as the database has it: "other" finds Other and is written as
  // Other. The columns come in the order asked for, and those of --column follow those of
  // --columns when given after them.
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } chosen[] = {
      {{"--columns", "NAME,Name"}, "NAME,Name\r\nN2,n1\r\n"},
      {{"--columns", "other,\"a,b\""}, "Other,\"a,b\"\r\no,ab\r\n"},
      {{"--column", "a,b", "--column", "Name"}, "\"a,b\",Name\r\nab,n1\r\n"},
      {{"--columns", "Other", "--column", "a,b"}, "Other,\"a,b\"\r\no,ab\r\n"},
  };
  for (const Case& c : chosen) {
    std::vector<std::string> args{"export", d, "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = runZuved(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1];
  }
  // No column is called exactly "name" and two match it ignoring case, so the command is refused
  // instead of picking one.
  const CliResult r = runZuved({"export", d, "-q", "--columns", "name"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("\"name\" matches the columns \"Name\" and \"NAME\" only by case"),
            std::string::npos)
      << r.err;
}

TEST_F(CliExport, DataFileFoundOnlyByCase) {
  CliResult r = runZuved({"export", db("UPPER.DBA"), "-q"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The same expected file as for ALL.DBA, since both databases come from allTypes().
  EXPECT_EQ(r.out, expected("all_types.csv"));
  r = runZuved({"info", db("UPPER.DBA")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The path is shown with the data file's own upper-case extension.
  EXPECT_NE(r.out.find("data file:   " + (dir_ / "UPPER.DBM").string()), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("DataEase 4.x"), std::string::npos);
  EXPECT_NE(r.out.find("fields:      14"), std::string::npos);
}

TEST_F(CliExport, SummaryLineTellsRecordsSizeAndStopOffset) {
  // Taken from the builder, so the offsets below follow when a field is added to allTypes().
  const uint32_t length = allTypes().recordLength();
  CliResult r = runZuved({"export", db("ALL.DBA"), "--format", "ndjson"});
  EXPECT_EQ(r.exitCode, 0);
  // The file is five record lengths long. Three records are exported, but reading stops at 4 *
  // length, so one more record length lies before the end mark and gives no row.
  EXPECT_EQ(r.err, "zuved: " + db("ALL.DBA") + ": 3 records exported; data file " +
                       std::to_string(5 * length) + " bytes; reading stopped at offset " +
                       std::to_string(4 * length) + " (end mark)\n");
  r = runZuved({"export", db("ALL.DBA"), "--limit", "1"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("1 record exported"), std::string::npos) << r.err;
  // With --limit 1 reading stops right after the first record, at offset length, before the end
  // mark is reached.
  EXPECT_NE(r.err.find("stopped at offset " + std::to_string(length) + " (--limit reached)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);  // header and one record
}

TEST_F(CliExport, OutputFileAppearsWholeAndAlone) {
  // A directory of its own, so that the count below sees any temporary file left beside the
  // output.
  const fs::path out = freshDirectory("cli-output") / "all.csv";
  const CliResult r = runZuved({"export", db("ALL.DBA"), "-q", "--output", out.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(readFile(out.string()), expected("all_types.csv"));
  EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(CliExport, ParallelJobsGiveTheSameFilesAsOneAtATime) {
  const fs::path in = freshDirectory("cli-jobs-in");
  std::vector<std::string> dbs;
  // The databases grow from 500 to 1200 records, so the parallel jobs have unequal work. Each has
  // its own prefix, J0_ to J7_, which tells whose rows a file holds.
  for (int i = 0; i < 8; ++i) {
    const std::string name = "DB" + std::to_string(i) + ".DBA";
    numbered(500 + 100 * i, "J" + std::to_string(i) + "_").writeTo(in, name);
    dbs.push_back((in / name).string());
  }
  const fs::path one = freshDirectory("cli-jobs-one");
  const fs::path four = freshDirectory("cli-jobs-four");
  std::vector<std::string> args{"export", "-q", "--format", "json"};
  args.insert(args.end(), dbs.begin(), dbs.end());
  // Works on a copy of args, so the options of one run do not pile up in the next. With several
  // databases --output is a directory, and DB3.DBA becomes DB3.json in it.
  auto withOutput = [&](const fs::path& dir, const char* jobs) {
    auto a = args;
    a.insert(a.end(), {"--output", dir.string(), "--jobs", jobs});
    return a;
  };
  ASSERT_EQ(runZuved(withOutput(one, "1")).exitCode, 0);
  const CliResult r = runZuved(withOutput(four, "4"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (int i = 0; i < 8; ++i) {
    const std::string file = "DB" + std::to_string(i) + ".json";
    const std::string a = readFile((one / file).string());
    // Two empty files would compare equal below, so this is checked first.
    EXPECT_FALSE(a.empty()) << file;
    // Comparing the two runs alone would miss rows that went to the wrong file in both. DB3.json
    // must hold "J3_0".
    EXPECT_NE(a.find("\"J" + std::to_string(i) + "_0\""), std::string::npos) << file;
    EXPECT_EQ(a, readFile((four / file).string())) << file;
  }
}

}  // namespace
}  // namespace zuved::test
