// csv_reader_test.cpp - RFC 4180 records, delimiters, quoting and line ends.
#include "make/csv_reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "make/make_error.h"

namespace zuved::cli::make {
namespace {

// Feeds CSV texts held in memory through CsvReader and compares what comes out with the expected
// records and the lines they begin on. readAll drains a reader into a list of Record values, and
// both tables of cases go through it: CsvReads for texts that are taken, CsvRefuses for texts that
// must end in a MakeError. The tests that stand alone cover another delimiter, the blank flag, and
// inputs larger than a single read.
struct Record {
  uint64_t line;
  std::vector<std::string> fields;
  // Equality takes in the line as well as the fields, so a reader that splits rightly but counts
  // lines wrongly still fails.
  bool operator==(const Record&) const = default;
};

// Reads to the end of the text. A MakeError from next() passes through to the caller and the
// records read so far are lost, which is what CsvRefuses relies on.
std::vector<Record> readAll(const std::string& text, char delimiter = ',') {
  std::istringstream in(text);
  CsvReader csv(in, "t.csv", delimiter);
  std::vector<Record> out;
  while (csv.next()) out.push_back({csv.line(), {csv.fields().begin(), csv.fields().end()}});
  return out;
}

struct ReadCase {
  const char* name;
  std::string input;
  std::vector<Record> expected;
};

class CsvReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvReads, GivesTheRecordsAndTheirLines) {
  EXPECT_EQ(readAll(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc4180, CsvReads,
    ::testing::Values(
        ReadCase{"crlf", "a,b\r\n1,2\r\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        ReadCase{"lf_and_no_final_line_end", "a,b\n1,2", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        ReadCase{"lone_cr", "a\rb\r", {{1, {"a"}}, {2, {"b"}}}},
        ReadCase{"empty_fields", ",,\r\nx,\r\n", {{1, {"", "", ""}}, {2, {"x", ""}}}},
        ReadCase{"quoted_delimiter_and_quote",
                 "\"a,b\",\"say \"\"hi\"\"\"\r\n",
                 {{1, {"a,b", "say \"hi\""}}}},
        ReadCase{"quoted_line_ends_count_lines",
                 "\"one\r\ntwo\nthree\",x\r\nnext,y\r\n",
                 {{1, {"one\r\ntwo\nthree", "x"}}, {4, {"next", "y"}}}},
        ReadCase{"quoted_empty", "\"\",a\n", {{1, {"", "a"}}}},
        ReadCase{"byte_order_mark", "\xEF\xBB\xBFname\n", {{1, {"name"}}}},
        ReadCase{"blank_line_is_one_empty_field", "a\n\nb\n", {{1, {"a"}}, {2, {""}}, {3, {"b"}}}},
        ReadCase{"blanks_are_kept", " a , b \n", {{1, {" a ", " b "}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvReader, TakesAnotherDelimiter) {
  EXPECT_EQ(readAll("a;\"b;c\";d,e\n", ';'), (std::vector<Record>{{1, {"a", "b;c", "d,e"}}}));
}

TEST(CsvReader, FlagsOnlyTrulyBlankLines) {
  // Three lines: nothing at all, a quoted empty field, and a lone comma. Their fields are all
  // empty, so blank() has to tell them apart by more than the field texts.
  std::istringstream in("\n\"\"\n,\n");
  CsvReader csv(in, "t.csv");
  ASSERT_TRUE(csv.next());
  EXPECT_TRUE(csv.blank());
  ASSERT_TRUE(csv.next());
  EXPECT_FALSE(csv.blank());  // a quoted empty field is a value
  ASSERT_TRUE(csv.next());
  EXPECT_FALSE(csv.blank());
}

TEST(CsvReader, StreamsPastItsBuffer) {
  const std::string big(200000, 'x');
  const auto records = readAll("\"" + big + "\"\r\nz\r\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields[0], big);
  EXPECT_EQ(records[1], (Record{2, {"z"}}));
}

TEST(CsvReader, KeepsACrlfSplitBetweenTwoReadsOneLineEnd) {
  // The CR is the last byte of the first 64 KiB read, its LF the first of
  // the next.
  const std::string first(65535, 'y');
  const auto records = readAll(first + "\r\nz\r\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields[0], first);
  EXPECT_EQ(records[1], (Record{2, {"z"}}));
}

struct BadCase {
  const char* name;
  std::string input;
  const char* message;
};

class CsvRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(CsvRefuses, NamingTheLine) {
  try {
    readAll(GetParam().input);
    // Without this an accepted text would throw nothing and the test would pass.
    FAIL() << "accepted";
  } catch (const MakeError& e) {
    EXPECT_EQ(e.kind(), MakeError::Kind::BadInput);
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Malformed, CsvRefuses,
                         ::testing::Values(BadCase{"unclosed_quote", "a\n\"open\nstill",
                                                   "t.csv: line 2: a quoted field is not closed"},
                                           BadCase{"quote_inside_field", "a\nab\"c\n",
                                                   "t.csv: line 2: a quote inside a field"},
                                           BadCase{"text_after_quote", "\"a\"b,c\n",
                                                   "t.csv: line 1: text after the closing quote"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuved::cli::make
