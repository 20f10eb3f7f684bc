// The real zuved: databases made from a schema and rows export as those
// rows, and what export prints makes the same database again.
#include <gtest/gtest.h>

#include <fstream>

#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

const std::string kExamples = ZUVED_TEST_EXAMPLES;
const std::string kCases = ZUVED_TEST_MAKE_CASES;
const std::string kHostCases = ZUVED_TEST_CASES;

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string exportCsv(const std::string& db, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"export", db, "--quiet", "--filter", ZUVED_TEST_FILTER};
  args.insert(args.end(), extra.begin(), extra.end());
  const CliResult r = runZuved(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

CliResult make(const std::string& schema, const std::string& rows, const std::string& output,
               const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"make", schema, rows, "--output", output, "--quiet"};
  args.insert(args.end(), extra.begin(), extra.end());
  return runZuved(args);
}

TEST(MakeSample, ExportsAsCommitted) {
  EXPECT_EQ(exportCsv(kExamples + "/SAMPLE.DBA"), readFile(kExamples + "/sample.expected.csv"));
}

TEST(MakeSample, RemakesTheCommittedFilesByteForByte) {
  const auto dir = freshDirectory("make-sample");
  const CliResult r = make(kExamples + "/sample.schema.json", kExamples + "/sample.rows.csv",
                           (dir / "SAMPLE.DBA").string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile((dir / "SAMPLE.DBA").string()), readFile(kExamples + "/SAMPLE.DBA"));
  EXPECT_EQ(readFile((dir / "SAMPLE.dbm").string()), readFile(kExamples + "/SAMPLE.dbm"));
}

TEST(MakeSample, KeepsItsDeletedRecordOutOfTheExport) {
  const std::string rows = readFile(kExamples + "/sample.rows.csv");
  const std::string exported = readFile(kExamples + "/sample.expected.csv");
  EXPECT_NE(rows.find("\n1,Old Record,"), std::string::npos);
  EXPECT_EQ(exported.find("Old Record"), std::string::npos);
}

// export -> make -> export -> make: the texts and the files agree.
void expectRoundTrip(const std::string& schema, const std::string& firstExport,
                     const std::string& name, const std::vector<std::string>& makeOptions = {},
                     const std::vector<std::string>& exportOptions = {}) {
  const auto dir = freshDirectory("round-trip-" + name);
  writeText(dir / "first.csv", firstExport);
  CliResult r = make(schema, (dir / "first.csv").string(), (dir / "A.DBA").string(), makeOptions);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string second = exportCsv((dir / "A.DBA").string(), exportOptions);
  EXPECT_EQ(second, firstExport);
  writeText(dir / "second.csv", second);
  r = make(schema, (dir / "second.csv").string(), (dir / "B.DBA").string(), makeOptions);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(exportCsv((dir / "B.DBA").string(), exportOptions), second);
  EXPECT_EQ(readFile((dir / "B.DBA").string()), readFile((dir / "A.DBA").string()));
  EXPECT_EQ(readFile((dir / "B.dbm").string()), readFile((dir / "A.dbm").string()));
}

TEST(MakeRoundTrip, EveryFieldTypeAndValueForm) {
  // The export of the host tests' database of every type: nulls, negative
  // and empty integers, floats of both widths, masks, layouts run out,
  // choices, dates (day first), times, text that needs quoting.
  expectRoundTrip(kCases + "/all_types.schema.json", readFile(kHostCases + "/all_types.csv"),
                  "all-types", {"--date-order", "dmy"});
}

TEST(MakeRoundTrip, TheMakerDatabaseOfEveryTypeComesBackWhole) {
  // A database made in code (not by zuved make), exported, made again:
  // the same definition file byte for byte, the same live records.
  const auto dir = freshDirectory("maker-all-types");
  allTypes().writeTo(dir, "ALL.DBA");
  const std::string exported = exportCsv((dir / "ALL.DBA").string());
  writeText(dir / "all.csv", exported);
  const CliResult r = make(kCases + "/all_types.schema.json", (dir / "all.csv").string(),
                           (dir / "AGAIN.DBA").string(), {"--date-order", "dmy"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile((dir / "AGAIN.DBA").string()), readFile((dir / "ALL.DBA").string()));
  EXPECT_EQ(exportCsv((dir / "AGAIN.DBA").string()), exported);
}

TEST(MakeRoundTrip, TheSampleWithoutItsStatusColumn) {
  expectRoundTrip(kExamples + "/sample.schema.json", readFile(kExamples + "/sample.expected.csv"),
                  "sample");
}

TEST(MakeRoundTrip, OtherDelimiterNullTextAndNoHeader) {
  const std::string csv = readFile(kHostCases + "/all_types.csv");
  const auto dir = freshDirectory("options");
  writeText(dir / "rows.csv", csv);
  ASSERT_EQ(make(kCases + "/all_types.schema.json", (dir / "rows.csv").string(),
                 (dir / "A.DBA").string(), {"--date-order", "dmy"})
                .exitCode,
            0);
  const std::vector<std::string> exportOptions = {"--delimiter", ";", "--null", "NULL",
                                                  "--no-header"};
  const std::string semicolons = exportCsv((dir / "A.DBA").string(), exportOptions);
  ASSERT_NE(semicolons.find(";NULL;"), std::string::npos);
  expectRoundTrip(kCases + "/all_types.schema.json", semicolons, "options",
                  {"--delimiter", ";", "--null", "NULL", "--no-header", "--date-order", "dmy"},
                  exportOptions);
}

TEST(MakeRoundTrip, TextInAnotherCodePage) {
  // o with stroke is byte 0x9B in cp865; in cp437 that byte is the cent sign.
  const auto dir = freshDirectory("code-page");
  writeText(dir / "s.json", R"({"fields": [{"name": "WORD", "type": "text", "dataLen": 8}]})");
  writeText(dir / "rows.csv", "WORD\r\ns\xC3\xB8l\r\n");
  const CliResult r = make((dir / "s.json").string(), (dir / "rows.csv").string(),
                           (dir / "W.DBA").string(), {"--encoding", "cp865"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string data = readFile((dir / "W.dbm").string());
  EXPECT_NE(data.find("s\x9Bl"), std::string::npos);
  EXPECT_EQ(exportCsv((dir / "W.DBA").string(), {"--encoding", "cp865"}), "WORD\r\ns\xC3\xB8l\r\n");
  EXPECT_EQ(exportCsv((dir / "W.DBA").string()), "WORD\r\ns\xC2\xA2l\r\n");
}

TEST(Make, WritesStatusBytesAndReportsTheCount) {
  const auto dir = freshDirectory("status");
  writeText(dir / "s.json", R"({"fields": [{"name": "N", "type": "number", "dataLen": 1}]})");
  // 16 ends the data: the row after it is written but never read.
  writeText(dir / "rows.csv", "_status,N\n0,1\n3,2\n,3\n16,4\n0,5\n");
  const CliResult r = runZuved({"make", (dir / "s.json").string(), (dir / "rows.csv").string(),
                                "-o", (dir / "S.DBA").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("5 records, 1 of them deleted"), std::string::npos) << r.err;
  const std::string data = readFile((dir / "S.dbm").string());
  ASSERT_EQ(data.size(), 5u * 4u);  // status, one byte, and 2 bytes no field covers
  EXPECT_EQ(static_cast<unsigned char>(data[4]), 3u);
  EXPECT_EQ(static_cast<unsigned char>(data[12]), 16u);
  EXPECT_EQ(exportCsv((dir / "S.DBA").string()), "N\r\n1\r\n3\r\n");
}

// Fields with equal masks share one copy of it in the text pool; the masks
// come before the choice lists.
TEST(Make, EqualMasksShareOneCopyInTheTextPool) {
  const auto dir = freshDirectory("shared-masks");
  writeText(dir / "s.json", R"({"fields": [
    {"name": "A", "type": "digits", "mask": "000-0000"},
    {"name": "K", "type": "choice", "choices": ["x"]},
    {"name": "B", "type": "digits", "mask": "000-0000", "displayLen": 5, "dataLen": 4},
    {"name": "C", "type": "digits", "mask": "00/00"}]})");
  writeText(dir / "rows.csv", "A,K,B,C\n555-1234,x,555-1,12/34\n");
  const CliResult r =
      make((dir / "s.json").string(), (dir / "rows.csv").string(), (dir / "M.DBA").string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string def = readFile((dir / "M.DBA").string());
  const std::string pool = std::string("000-0000") + '\0' + "00/00" + '\0' + '\1' + "x" + '\0';
  ASSERT_GE(def.size(), pool.size());
  EXPECT_EQ(def.substr(def.size() - pool.size()), pool);
  // Bytes 4-5 of each digit field's record: its mask's offset in the pool.
  auto maskOffset = [&](size_t field) {
    const size_t at = 40 + 16 * field + 4;
    return static_cast<unsigned char>(def[at]) | static_cast<unsigned char>(def[at + 1]) << 8;
  };
  EXPECT_EQ(maskOffset(0), 0);
  EXPECT_EQ(maskOffset(2), 0);
  EXPECT_EQ(maskOffset(3), 9);
  // B keeps its own lengths.
  EXPECT_EQ(static_cast<unsigned char>(def[40 + 16 * 2 + 3]), 5u);
  EXPECT_EQ(static_cast<unsigned char>(def[40 + 16 * 2 + 7]), 4u);
  EXPECT_EQ(exportCsv((dir / "M.DBA").string()), "A,K,B,C\r\n555-1234,x,555-1,12/34\r\n");
}

}  // namespace
}  // namespace zuved::test
