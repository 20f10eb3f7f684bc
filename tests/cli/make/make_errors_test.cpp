// The real zuved refusing bad schemas and rows: the message names the file,
// the line or field, and the column or key; nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

// Writes in binary mode so that line ends reach the program exactly as the test spells them, and
// replaces a file of the same name. The temporary stream closes at the end of the statement, so
// the text is on disk before a later line starts zuved.
void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// One field for each kind of refusal in the row cases: eight characters that "Bartholomew" (11)
// overflows, a 2-byte integer that 40000 overflows, a choice list without "Blue", and a mask that
// wants its dash. A change to a length, a choice or the mask must be carried into the messages
// expected below.
const char kSchema[] = R"({
  "fields": [
    {"name": "NAME", "type": "text", "dataLen": 8},
    {"name": "N", "type": "number", "dataLen": 2},
    {"name": "DAY", "type": "date"},
    {"name": "COLOR", "type": "choice", "choices": ["Red", "Green"]},
    {"name": "TEL", "type": "digits", "mask": "000-0000"}
  ]
})";
// The columns stand for the fields of kSchema; cases that need a wrong header spell out their own.
const char kHeader[] = "NAME,N,DAY,COLOR,TEL\n";
// A row that kSchema accepts: 12/23/26 reads as month/day/year, the order used when no
// --date-order is given, and 555-1234 follows the mask.
const char kGoodRow[] = "Ann,1,12/23/26,Red,555-1234\n";

// Wraps one field object in a complete schema, which is why the messages expected for these cases
// speak of "field 1".
std::string oneField(const std::string& field) { return R"({"fields": [)" + field + "]}"; }

// An aggregate, so a case lists its values in this order and may leave off the last two. The name
// becomes part of a directory name and of the googletest name, so it has to be unique within its
// suite and hold just letters, digits and underscores.
struct Refusal {
  const char* name;
  std::string schema;
  std::string rows;
  std::string message;  // a part of what stderr says
  // 1 fits bad content and bad output names; a case whose output cannot be created sets 2.
  int exitCode = 1;
  // Taken relative to the case's own directory, so "missing/OUT.DBA" points into a folder that
  // does not exist there.
  std::string output = "OUT.DBA";
};

// Has no state of its own; it ties the one test body below to both lists of cases.
class MakeRefuses : public ::testing::TestWithParam<Refusal> {};

// Runs once per Refusal: both inputs go into a directory named after the case, zuved make runs on
// them, and then the exit code, a part of stderr and the directory's content are checked.
TEST_P(MakeRefuses, WithItsMessageAndWritesNothing) {
  const Refusal& c = GetParam();
  const auto dir = freshDirectory(std::string("refuse-") + c.name);
  writeText(dir / "s.json", c.schema);
  writeText(dir / "rows.csv", c.rows);
  const CliResult r = runZuved({"make", (dir / "s.json").string(), (dir / "rows.csv").string(),
                                "--output", (dir / c.output).string()});
  EXPECT_EQ(r.exitCode, c.exitCode);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // Listing the directory instead of asking for OUT.DBA also catches a lone data file, a temporary
  // file or a newly made folder.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    left.push_back(entry.path().filename());
  // directory_iterator gives entries in no specified order, so they are sorted before the
  // comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"rows.csv", "s.json"}));
}

const std::string kRows = std::string(kHeader) + kGoodRow;

INSTANTIATE_TEST_SUITE_P(
    Schemas, MakeRefuses,
    ::testing::Values(
        Refusal{"bad_json", "{\"fields\": [\n  {\"name\": \"A\" \"type\": \"text\"}]}", kRows,
                "s.json: line 2, column 21: bad JSON: syntax error"},
        Refusal{"not_a_schema", "[1, 2]", kRows, "a schema is an object with a list of \"fields\""},
        Refusal{"no_fields", R"({"fields": []})", kRows, "\"fields\" must list at least one field"},
        Refusal{"unknown_type", oneField(R"({"name": "A", "type": "money"})"), kRows,
                "field 1 \"A\", \"type\": \"money\" is not one of text, digits, number, date, "
                "time, choice"},
        Refusal{"unknown_key",
                oneField(R"({"name": "A", "type": "text", "dataLen": 4, "mask": "00"})"), kRows,
                "field 1 \"A\", \"mask\": is not a key of a text field"},
        Refusal{"missing_length", oneField(R"({"name": "A", "type": "text"})"), kRows,
                "field 1 \"A\": \"dataLen\" is missing"},
        Refusal{"length_out_of_range", oneField(R"({"name": "A", "type": "text", "dataLen": 256})"),
                kRows, "\"dataLen\": 256 is outside 1 to 255"},
        Refusal{"mask_without_digit_places",
                oneField(R"({"name": "A", "type": "digits", "mask": "--/--"})"), kRows,
                "field 1 \"A\", \"mask\": \"--/--\" has no digit place ('0')"},
        Refusal{"unknown_digits_format",
                oneField(R"({"name": "A", "type": "digits", "format": "Phone"})"), kRows,
                "field 1 \"A\", \"format\": \"Phone\" is not one of plain, dashed, phone, mask "
                "(or a number 0 to 255)"},
        Refusal{"mask_on_another_format",
                oneField(R"({"name": "A", "type": "digits", "format": "phone", "mask": "000"})"),
                kRows, "only a field of format 127"},
        Refusal{"integer_of_three_bytes",
                oneField(R"({"name": "A", "type": "number", "dataLen": 3})"), kRows,
                "an integer has 1, 2 or 4 bytes"},
        Refusal{
            "decimals_too_many",
            oneField(
                R"({"name": "A", "type": "number", "storage": "float", "displayLen": 4, "decimals": 4})"),
            kRows, "4 decimals and the point do not fit 4 characters"},
        Refusal{"date_shown_wider", oneField(R"({"name": "A", "type": "date", "displayLen": 10})"),
                kRows, "8 characters wide"},
        Refusal{"plain_digits_wider_than_their_bytes",
                oneField(R"({"name": "A", "type": "digits", "displayLen": 6, "dataLen": 5})"),
                kRows, "format 0 shows 6 digits, more than the 5 bytes"},
        Refusal{"choice_too_long",
                oneField(R"({"name": "A", "type": "choice", "choices": [")" +
                         std::string(255, 'x') + "\"]}"),
                kRows, "is longer than the 254 characters a reader shows"},
        Refusal{"no_choices", oneField(R"({"name": "A", "type": "choice", "choices": []})"), kRows,
                "must be a list of 1 to 255 texts"},
        Refusal{"name_too_long",
                oneField(R"({"name": ")" + std::string(40, 'N') + R"(", "type": "date"})"), kRows,
                "a name has at most 39"},
        Refusal{"name_twice",
                R"({"fields": [{"name": "A", "type": "date"}, {"name": "A", "type": "time"}]})",
                kRows, "field 2, \"name\": \"A\" names an earlier field too"},
        Refusal{"name_not_in_code_page", oneField(R"({"name": "€", "type": "date"})"), kRows,
                "U+20AC"},
        Refusal{"record_too_long",
                R"({"fields": [)" +
                    [] {
                      // Nine texts of 255 bytes are 2295 bytes, and the message counts 4 more.
                      // Eight would hold 2040 bytes of text, still under 2048, so nine is the
                      // smallest number whose text alone passes the limit. The names T0 to T8
                      // differ, which keeps the duplicate name refusal out of the way.
                      std::string f;
                      for (int i = 0; i < 9; ++i)
                        f += std::string(i ? "," : "") + R"({"name": "T)" + std::to_string(i) +
                             R"(", "type": "text", "dataLen": 255})";
                      return f;
                    }() +
                    "]}",
                kRows,
                "a record of these fields has 2299 bytes; a reader takes records of at most 2048"},
        // Three masks of 201 bytes: the third would begin at 402.
        Refusal{"masks_past_the_first_256_bytes_of_the_pool",
                R"({"fields": [)" +
                    [] {
                      // Each mask is a "0" and 199 letters, 200 characters, one less than the
                      // bytes it takes. The second begins at 201, still within the first 256
                      // bytes, so two masks would not show this refusal. The leading "0" gives
                      // each mask the digit place it must have, and the differing letters make
                      // three distinct texts.
                      std::string f;
                      for (char c : {'a', 'b', 'c'})
                        f += std::string(c == 'a' ? "" : ",") + R"({"name": ")" + c +
                             R"(", "type": "digits", "mask": "0)" + std::string(199, c) + R"("})";
                      return f;
                    }() +
                    "]}",
                kRows, "s.json: the masks take more than the first 256 bytes of the text pool"},
        Refusal{"empty_schema", "", kRows, "s.json: line 1, column 1: bad JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Rows, MakeRefuses,
    ::testing::Values(
        Refusal{"no_header", kSchema, "", "rows.csv: no header line"},
        Refusal{"unknown_column", kSchema, "NAME,N,DAY,COLOR,TEL,PRICE\n",
                "rows.csv: line 1: unknown column \"PRICE\""},
        Refusal{"missing_column", kSchema, "NAME,N,DAY,COLOR\n",
                "line 1: no column for the field \"TEL\""},
        Refusal{"column_twice", kSchema, "NAME,N,N,DAY,COLOR,TEL\n",
                "line 1: the column \"N\" appears twice"},
        Refusal{"value_too_long", kSchema, kRows + "Bartholomew,2,,,\n",
                "rows.csv: line 3: column \"NAME\": \"Bartholomew\" is 11 characters long; the "
                "field holds 8"},
        Refusal{"choice_not_in_list", kSchema, kRows + "Bo,2,,Blue,\n",
                "line 3: column \"COLOR\": \"Blue\" is not one of the choices \"Red\", \"Green\""},
        Refusal{"date_not_six", kSchema, kRows + "Bo,2,1/2/2026,,\n",
                "line 3: column \"DAY\": \"1/2/2026\" is not six characters"},
        Refusal{"integer_too_large", kSchema, kRows + "Bo,40000,,,\n",
                "line 3: column \"N\": \"40000\" does not fit a 2-byte integer (-32767 to 32767)"},
        Refusal{"mask_layout", kSchema, kRows + "Bo,2,,,5551234\n",
                "line 3: column \"TEL\": \"5551234\" does not match the layout \"000-0000\""},
        Refusal{"letters_in_digits", kSchema, kRows + "Bo,2,,,555-abcd\n",
                "line 3: column \"TEL\": \"555-abcd\" holds 'a' where the layout \"000-0000\" "
                "has a digit"},
        Refusal{"day_past_the_month", kSchema, kRows + "Bo,2,02/30/99,,\n",
                "line 3: column \"DAY\": \"02/30/99\" is not a day of the calendar in the order "
                "month/day/year (--date-order)"},
        Refusal{"month_thirteen", kSchema, kRows + "Bo,2,130199,,\n",
                "line 3: column \"DAY\": \"130199\" is not a day of the calendar"},
        Refusal{"time_past_the_day", R"({"fields": [{"name": "T", "type": "time"}]})",
                "T\n23:59:59\n25:61:00\n",
                "line 3: column \"T\": \"25:61:00\" is not a time of day"},
        Refusal{"cell_count", kSchema, kRows + "Bo,2\n", "line 3: 2 values for 5 columns"},
        Refusal{"status_byte", "{\"fields\": [{\"name\": \"A\", \"type\": \"date\"}]}",
                "_status,A\n300,\n",
                "line 2: column \"_status\": \"300\" is not a status byte 0 to 255"},
        Refusal{"unclosed_quote", kSchema, kRows + "\"Bo,2,,,\n",
                "line 3: a quoted field is not closed"},
        Refusal{"line_after_a_quoted_line_end", kSchema, kRows + "\"B\no\",2,,,\nCy,x,,,\n",
                "line 5: column \"N\": \"x\" is not a whole number"},
        Refusal{"output_named_like_a_data_file", kSchema, kRows,
                "has the data file's own extension", 1, "OUT.dbm"},
        Refusal{"output_without_extension", kSchema, kRows, "no extension to replace by dbm", 1,
                "OUT"},
        Refusal{"output_directory_missing", kSchema, kRows, "cannot create", 2, "missing/OUT.DBA"}),
    [](const auto& info) { return std::string(info.param.name); });

// Plain tests without a parameter: they run as MakeRefuses, while the cases above run as
// Schemas/MakeRefuses and Rows/MakeRefuses.
TEST(MakeRefuses, InputsThatCannotBeReadWithExitCode2) {
  const auto dir = freshDirectory("refuse-unreadable");
  writeText(dir / "s.json", kSchema);
  // The existing schema file fills the place of the rows, so the schema is the one input that
  // cannot be opened; the second run turns this round.
  CliResult r = runZuved({"make", (dir / "none.json").string(), (dir / "s.json").string(), "-o",
                          (dir / "A.DBA").string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("none.json: cannot be opened"), std::string::npos) << r.err;
  r = runZuved({"make", (dir / "s.json").string(), (dir / "none.csv").string(), "-o",
                (dir / "A.DBA").string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("none.csv: cannot be opened"), std::string::npos) << r.err;
  // Both runs name the same output, so one check at the end covers them.
  EXPECT_FALSE(std::filesystem::exists(dir / "A.DBA"));
}

// Makes a good database, then runs make again on the same output with a bad row, and compares both
// files byte for byte.
TEST(MakeRefuses, LeavesAnExistingDatabaseAlone) {
  const auto dir = freshDirectory("refuse-keeps-old");
  writeText(dir / "s.json", kSchema);
  writeText(dir / "good.csv", kRows);
  // The bad row follows a good one, so a make that wrote records while still reading would already
  // have touched the data file.
  writeText(dir / "bad.csv", kRows + "Bo,2,,Blue,\n");
  ASSERT_EQ(runZuved({"make", (dir / "s.json").string(), (dir / "good.csv").string(), "-o",
                      (dir / "DB.DBA").string(), "-q"})
                .exitCode,
            0);
  // Must be read before the second run, as this is what its result is compared with.
  const std::string definition = readFile((dir / "DB.DBA").string());
  const std::string data = readFile((dir / "DB.dbm").string());
  EXPECT_EQ(runZuved({"make", (dir / "s.json").string(), (dir / "bad.csv").string(), "-o",
                      (dir / "DB.DBA").string()})
                .exitCode,
            1);
  EXPECT_EQ(readFile((dir / "DB.DBA").string()), definition);
  EXPECT_EQ(readFile((dir / "DB.dbm").string()), data);
  // The five are s.json, good.csv, bad.csv, DB.DBA and DB.dbm; a sixth entry would be something
  // the refused run left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            5);
}

// What a failed or refused make may never do: write over its own inputs,
// or leave a new data file beside an old definition file.
TEST(MakeRefuses, ToChangeEitherFileUnlessBothChange) {
  namespace fs = std::filesystem;
  const auto dir = freshDirectory("refuse-pair");
  writeText(dir / "s.json", kSchema);
  writeText(dir / "rows.csv", kRows);
  // This row is valid, so the case that uses the file can fail on its output alone.
  writeText(dir / "more.csv", kRows + "Bo,2,,Green,\n");
  const std::string schema = (dir / "s.json").string(), rows = (dir / "rows.csv").string();
  // The cases hold whole command lines for runProgram, since one of them needs a shell to set a
  // limit first.
  const std::string z = ZUVED_TEST_CLI;
  // The pair that the file size limit case tries to replace and has to leave as it is.
  ASSERT_EQ(runZuved({"make", schema, rows, "-o", (dir / "DB.DBA").string(), "-q"}).exitCode, 0);
  fs::create_directory(dir / "DIR.DBA");  // a definition target that is a directory
  // The data file could be replaced even though the definition cannot, so "old data" would be lost
  // if the data file were put in place without regard to its partner.
  writeText(dir / "DIR.dbm", "old data");
  // Inputs named as outputs: a schema as the definition file, rows as the data file.
  writeText(dir / "S.DBA", kSchema);
  // The output R.DBA has R.dbm as its data file, which makes this input the file that would be
  // overwritten.
  writeText(dir / "R.dbm", kRows);
  struct Case {
    std::vector<std::string> command;
    int exitCode;
    std::string message;
  } cases[] = {
      {{z, "make", (dir / "S.DBA").string(), rows, "-o", (dir / "S.DBA").string()},
       1,
       "is the input"},
      {{z, "make", schema, (dir / "R.dbm").string(), "-o", (dir / "R.DBA").string()},
       1,
       "is the input"},
      {{z, "make", schema, (dir / "more.csv").string(), "-o", (dir / "DIR.DBA").string()},
       2,
       "Is a directory"},
      // A full disk part-way (a file size limit of a few blocks).
      {{"/bin/sh", "-c",
        "ulimit -f 2 && exec " + z + " make " + schema + " " + (dir / "big.csv").string() + " -o " +
            (dir / "DB.DBA").string()},
       4,
       "cannot be written"},
  };
  // The names run up to R19999, six characters where eight fit, so the rows are valid and the size
  // limit is what stops the run. The limit is set in the child shell, so this process can still
  // write the large file.
  std::string big = kRows;
  for (int i = 0; i < 20000; ++i) big += "R" + std::to_string(i) + ",3,,Red,\n";
  writeText(dir / "big.csv", big);
  // Taken after the last input is written and before the first case; a file added to the directory
  // later would look like one left by zuved. Directories are skipped because DIR.DBA has no
  // content to read.
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) before[e.path().filename().string()] = readFile(e.path().string());
  for (const Case& c : cases) {
    const CliResult r = runProgram(c.command);
    // Going past a file size limit raises SIGXFSZ, which by default ends the process, so exit code
    // 4 also shows that zuved saw the failed write and reported it itself.
    EXPECT_EQ(r.exitCode, c.exitCode) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Comparing maps of name and content finds a changed, a missing and an added file at once. All
    // cases share one snapshot, so a case that changes a file makes the later ones fail too.
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) after[e.path().filename().string()] = readFile(e.path().string());
    EXPECT_EQ(after, before) << c.message;  // every file as it was, and no new one
  }
}

}  // namespace
}  // namespace zuved::test
