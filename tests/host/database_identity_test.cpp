// A database changed after its first open is refused by every later open,
// whichever reader makes it, with one reason word and one message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sample_databases.h"
#include "zuved/host.h"

namespace zuved {
namespace {

namespace fs = std::filesystem;

struct Counting final : BatchConsumer {
  struct Batch final : RowBatch {
    size_t rows = 0;
  };
  struct Builder final : BatchBuilder {
    std::unique_ptr<Batch> batch = std::make_unique<Batch>();
    void add(const Row&) override { ++batch->rows; }
    size_t bytes() const override { return batch->rows * 16; }
    std::unique_ptr<RowBatch> take() override {
      auto b = std::move(batch);
      batch = std::make_unique<Batch>();
      return b;
    }
  };
  uint64_t rows = 0;
  std::unique_ptr<BatchBuilder> makeBuilder() override { return std::make_unique<Builder>(); }
  void consume(RowBatch&, size_t count, const BatchPlace&) override { rows += count; }
};

// One way the files change after the first open, and the word it is told by.
struct ChangeCase {
  const char* name;
  const char* word;
  std::function<void(const fs::path& dir)> change;
};

void appendBytes(const fs::path& file, size_t n) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << std::string(n, '\x01');
}

const std::vector<ChangeCase>& changes() {
  static const std::vector<ChangeCase> kCases = {
      {"definition rewritten in place", "definition-changed",
       [](const fs::path& dir) {
         // Another table's definition copied over this one's, as cp does.
         maker::DatabaseBuilder other;
         other.number("X", 4);
         other.row({7});
         other.writeTo(dir, "OTHER.DBA");
         fs::copy_file(dir / "OTHER.DBA", dir / "T.DBA", fs::copy_options::overwrite_existing);
       }},
      {"data file replaced", "data-file-replaced",
       [](const fs::path& dir) {
         test::numbered(300, "Q").writeTo(dir, "NEW.DBA");
         fs::rename(dir / "NEW.dbm", dir / "T.dbm");
       }},
      {"data file grown", "data-file-grown",
       [](const fs::path& dir) { appendBytes(dir / "T.dbm", 17); }},
      {"data file cut", "data-file-cut",
       [](const fs::path& dir) {
         fs::resize_file(dir / "T.dbm", fs::file_size(dir / "T.dbm") - 17);
       }},
  };
  return kCases;
}

class DatabaseIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    filter_ = FilterLibrary::load(ZUVED_TEST_FILTER);
    dir_ = test::freshDirectory("identity");
    path_ = (dir_ / "T.DBA").string();
  }
  void fresh() { test::numbered(3000).writeTo(dir_, "T.DBA"); }
  Document open() const { return Document::open(filter_, path_); }

  // What `read` throws, as code, reason and message.
  static std::string refusal(const std::function<void()>& read) {
    try {
      read();
    } catch (const Error& err) {
      EXPECT_EQ(err.code(), ErrorCode::DatabaseChanged);
      return err.reason() + " | " + err.what();
    }
    return "no refusal";
  }

  std::shared_ptr<const FilterLibrary> filter_;
  fs::path dir_;
  std::string path_;
};

TEST_F(DatabaseIdentityTest, EveryLaterOpenRefusesAChangedDatabaseInTheSameWords) {
  for (const ChangeCase& c : changes()) {
    SCOPED_TRACE(c.name);
    fresh();
    // The reading threads' own opens: the files change right after the
    // first one.
    ParallelReadOptions threads;
    threads.threads = 4;
    threads.rangeBytes = 64;
    bool changed = false;
    auto openThenChange = [&] {
      Document doc = open();
      if (!changed) {
        changed = true;
        c.change(dir_);
      }
      return doc;
    };
    Counting consumer;
    const std::string byThreads =
        refusal([&] { readInParallel(openThenChange, consumer, threads); });

    // A read of a part whose identity was taken earlier (a frame's read,
    // a Dask partition in another process) ...
    fresh();
    const Document first = open();
    const DatabaseIdentity planned = DatabaseIdentity::decode(first.identity().encode());
    c.change(dir_);
    ParallelReadOptions part;
    part.identity = &planned;
    part.from = 0;
    Counting partRows;
    const std::string byPart =
        refusal([&] { readInParallel([&] { return open(); }, partRows, part); });
    // ... a single later open, and a look at the files without one (a
    // virtual table's scan).
    const std::string byOpen = refusal([&] { open().requireSame(planned); });
    const std::string byLook = refusal([&] { first.requireUnchangedOnDisk(); });

    EXPECT_EQ(byThreads.substr(0, byThreads.find(' ')), c.word) << byThreads;
    EXPECT_NE(byThreads.find(path_ + " changed since it was opened: "), std::string::npos)
        << byThreads;
    EXPECT_EQ(byPart, byThreads);
    EXPECT_EQ(byOpen, byThreads);
    EXPECT_EQ(byLook, byThreads);
  }
}

TEST_F(DatabaseIdentityTest, TheSameDatabaseReadsAndItsIdentityTravels) {
  fresh();
  const Document first = open();
  EXPECT_NO_THROW(first.requireUnchangedOnDisk());
  // A definition file written again with the same bytes is the same one.
  const fs::path copy = dir_ / "COPY";
  fs::copy_file(dir_ / "T.DBA", copy);
  fs::rename(copy, dir_ / "T.DBA");
  EXPECT_NO_THROW(first.requireUnchangedOnDisk());
  const DatabaseIdentity back = DatabaseIdentity::decode(first.identity().encode());
  EXPECT_EQ(back.compare(first.identity()), DatabaseChange::None);
  EXPECT_NO_THROW(open().requireSame(back));
  for (std::string bad : {std::string(), std::string("zuved-identity-1"),
                          first.identity().encode() + "x", std::string("not one at all")})
    EXPECT_THROW(DatabaseIdentity::decode(bad), std::invalid_argument) << bad;
  std::string cut = first.identity().encode();
  cut.resize(cut.size() - 3);
  EXPECT_THROW(DatabaseIdentity::decode(cut), std::invalid_argument);
}

TEST_F(DatabaseIdentityTest, APartOfTheTableReadsAsItsPartOfOneRead) {
  fresh();
  const uint32_t length = open().recordLength();
  // Records 1000 to 1999 of 3000, after 1000 rows, on one thread and on
  // several: the rows and the counts of one read of that part.
  for (unsigned t : {1u, 3u}) {
    SCOPED_TRACE(t);
    ParallelReadOptions part;
    part.threads = t;
    part.rangeBytes = 50 * length;
    part.from = 1000 * length;
    part.to = 2000 * length;
    part.rowsBefore = 1000;
    Counting rows;
    const ReadResult r = readInParallel([&] { return open(); }, rows, part);
    EXPECT_EQ(rows.rows, 1000u);
    EXPECT_EQ(r.records, 1000u);
    EXPECT_EQ(r.recordCount, 2000u);
    EXPECT_EQ(r.end, ReadResult::End::Stopped);
    EXPECT_EQ(r.stopOffset, 2000 * length);
    // From there to the end: the table's read ends at its end mark.
    part.from = 2000 * length;
    part.to.reset();
    part.rowsBefore = 2000;
    Counting rest;
    const ReadResult end = readInParallel([&] { return open(); }, rest, part);
    EXPECT_EQ(rest.rows, 1000u);
    EXPECT_EQ(end.recordCount, 3000u);
    EXPECT_EQ(reasonWord(end.reason), std::string("end-mark"));
  }
}

TEST(CutRanges, CutsWhereRecordsBeginIntoTheNearestCount) {
  struct Case {
    uint32_t length;
    uint64_t size, bytes;
    std::vector<RecordRange> want;
  };
  const std::vector<Case> cases = {
      {10, 100, 50, {{0, 50}, {50, std::nullopt}}},
      {10, 100, 60, {{0, 50}, {50, std::nullopt}}},  // 1.67 ranges: 2
      {10, 100, 80, {{0, std::nullopt}}},            // 1.25: 1
      {10, 105, 35, {{0, 40}, {40, 80}, {80, std::nullopt}}},
      {10, 30, 1, {{0, 10}, {10, 20}, {20, std::nullopt}}},  // no range without a record
      {0, 100, 10, {{0, std::nullopt}}},                     // no one record length
      {10, 0, 10, {{0, std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " " + std::to_string(c.size) + " " +
                 std::to_string(c.bytes));
    EXPECT_EQ(cutRanges(c.length, c.size, c.bytes), c.want);
  }
  // Past the positions a reader reaches, no range begins.
  const std::vector<RecordRange> big = cutRanges(1000, uint64_t{5} << 30, uint64_t{1} << 30);
  ASSERT_EQ(big.size(), 2u);
  EXPECT_FALSE(big.back().to.has_value());
}

}  // namespace
}  // namespace zuved
