// zuved export --threads 4 against --threads 1: the same bytes, the same
// exit code and the same summary for every format, on tables whose data
// file is split into several ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "run_zuved.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

struct ThreadsCase {
  const char* name;
  TableEnd end;
  int at;
};

void PrintTo(const ThreadsCase& c, std::ostream* os) { *os << c.name; }

class CliThreads : public ::testing::TestWithParam<ThreadsCase> {};

// Large enough for several ranges of the size the command chooses.
constexpr int kRecords = 20000;

TEST_P(CliThreads, EveryFormatAsWithOneThread) {
  const ThreadsCase& c = GetParam();
  const fs::path dir = freshDirectory(std::string("cli-threads-") + c.name);
  splitTable(kRecords, c.end, c.at).writeTo(dir, "T.DBA");
  const std::string db = (dir / "T.DBA").string();
  const std::vector<std::vector<std::string>> formats = {
      {"--format", "csv"},
      {"--format", "tsv"},
      {"--format", "json"},
      {"--format", "ndjson"},
      {"--format", "markdown"},
      {"--format", "sql"},
      {"--format", "sql", "--dialect", "postgres"},
      {"--format", "sql", "--dialect", "mysql"},
      {"--format", "sqlite"}};
  const std::vector<std::vector<std::string>> variants = {
      {}, {"--limit", "12345"}, {"--limit", "1"}, {"--columns", "C,NAME"}};
  for (const auto& format : formats) {
    const bool sqlite = format[1] == "sqlite";
    for (const auto& variant : variants) {
      CliResult results[2];
      std::string files[2];
      for (int k = 0; k < 2; ++k) {
        std::vector<std::string> args{"export", db, "--threads", k == 0 ? "1" : "4"};
        args.insert(args.end(), format.begin(), format.end());
        args.insert(args.end(), variant.begin(), variant.end());
        // One name for both runs, which messages may give; each run's file
        // is read and removed before the next.
        const fs::path out = dir / "out.sqlite";
        if (sqlite) args.insert(args.end(), {"--output", out.string()});
        results[k] = runZuved(args);
        if (sqlite && fs::exists(out)) {
          files[k] = readFile(out.string());
          fs::remove(out);
        }
      }
      const std::string what = format[1] + (format.size() > 2 ? " " + format[3] : "") +
                               (variant.empty() ? "" : " " + variant[0] + " " + variant[1]);
      EXPECT_EQ(results[1].exitCode, results[0].exitCode) << what;
      EXPECT_EQ(results[1].err, results[0].err) << what;
      EXPECT_TRUE(results[1].out == results[0].out) << what;
      EXPECT_TRUE(files[1] == files[0]) << what;
      // The table is really read: a read that gave nothing would pass too.
      if (c.end != TableEnd::Damaged && !sqlite) {
        EXPECT_GT(results[0].out.size(), variant.empty() || variant[0] != "--limit" ? 100000u : 20u)
            << what;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, CliThreads,
                         ::testing::Values(ThreadsCase{"EndMark", TableEnd::EndMark, 0},
                                           ThreadsCase{"EndMarkInside", TableEnd::EndMarkThenData,
                                                       14000},
                                           ThreadsCase{"Damaged", TableEnd::Damaged, 15000},
                                           ThreadsCase{"CutLastRecord", TableEnd::CutLastRecord, 0},
                                           ThreadsCase{"DeletedAtEnd", TableEnd::DeletedAtEnd, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A row that only the writer itself may refuse, with its number in the
// table, far into a later range.
TEST(CliThreadsErrors, ARefusedRowIsNamedAsWithOneThread) {
  const fs::path dir = freshDirectory("cli-threads-refused");
  maker::DatabaseBuilder db;
  db.text("WORD", 8);
  for (int i = 0; i < kRecords; ++i)
    db.row({i == 17000 ? std::string("s\x9Bl") : "w" + std::to_string(i)});
  db.endRecord();
  db.writeTo(dir, "R.DBA");
  CliResult results[2];
  for (int k = 0; k < 2; ++k)
    results[k] = runZuved({"export", (dir / "R.DBA").string(), "--format", "sql", "--dialect",
                           "postgres", "--encoding", "raw", "--threads", k == 0 ? "1" : "4"});
  EXPECT_NE(results[0].exitCode, 0);
  EXPECT_NE(results[0].err.find("record 17001"), std::string::npos) << results[0].err;
  EXPECT_EQ(results[1].exitCode, results[0].exitCode);
  EXPECT_EQ(results[1].err, results[0].err);
  EXPECT_TRUE(results[1].out == results[0].out);
}

// Values that go in as NULL are counted where each row is formatted, on
// any thread; the warning counts the rows that reach the output, as one
// thread's would, --limit included.
TEST(CliThreadsCounts, ValuesThatGoInAsNullAreCountedAsWithOneThread) {
  const fs::path dir = freshDirectory("cli-threads-counts");
  maker::DatabaseBuilder db;
  db.number("N", 4);
  db.floating("X", 8, maker::kStorageFloat, 12, 2);
  db.date("DAY");
  for (int i = 0; i < kRecords; ++i)
    db.row({i, i % 5 == 0 ? std::nan("") : 0.5 * i, i % 3 == 0 ? "023099" : "012099"});
  db.endRecord();
  db.writeTo(dir, "C.DBA");
  const std::string prefix = "zuved: " + (dir / "C.DBA").string() + ": column ";
  struct Case {
    std::vector<std::string> args;
    std::string err;  // with --limit 12345
  } cases[] = {
      {{"--format", "sql"},
       prefix + "\"X\": 2469 NaNs went in as NULL (SQLite holds no NaN)\n" + prefix +
           "\"DAY\": 4115 dates that are no calendar date went in as NULL\n"},
      {{"--format", "sql", "--dialect", "mysql"},
       prefix + "\"X\": 2469 NaNs went in as NULL (MySQL's DOUBLE holds none)\n" + prefix +
           "\"DAY\": 4115 dates that are no calendar date went in as NULL\n"},
      {{"--format", "sql", "--dialect", "postgres"},
       prefix + "\"DAY\": 4115 dates that are no calendar date went in as NULL\n"},
  };
  for (const Case& c : cases) {
    for (const char* limit : {"12345", "20000"}) {
      CliResult results[2];
      for (int k = 0; k < 2; ++k) {
        std::vector<std::string> args{"export",    (dir / "C.DBA").string(), "-q", "--limit", limit,
                                      "--threads", k == 0 ? "1" : "4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        results[k] = runZuved(args);
      }
      const std::string what = c.args.back() + " --limit " + limit;
      ASSERT_EQ(results[0].exitCode, 0) << what << results[0].err;
      EXPECT_EQ(results[1].err, results[0].err) << what;
      EXPECT_TRUE(results[1].out == results[0].out) << what;
      if (std::string(limit) == "12345") {
        EXPECT_EQ(results[0].err, c.err) << what;
      }
    }
  }
}

}  // namespace
}  // namespace zuved::test
