// A table read by several documents at once against one sequential read:
// the same rows in the same order, and the same ReadResult, however the
// data file is split.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sample_databases.h"
#include "zuved/host.h"

namespace zuved {
namespace {

// Writes the row's index in front and puts quotes round text, so a misnumbered row shows up as a
// difference and the string "null" ('null') can't pass for a null value. Row 7 holding the text R7
// and the integer 7 becomes 7:'R7'|7|.
std::string render(const Row& row) {
  std::string s = std::to_string(row.index) + ":";
  for (const Value& v : row.values) {
    switch (v.type) {
      case Value::Type::Null: s += "null"; break;
      case Value::Type::Int32: s += std::to_string(v.i32); break;
      case Value::Type::Int64: s += std::to_string(v.i64); break;
      case Value::Type::Float4: s += std::to_string(v.f32); break;
      case Value::Type::Float8: s += std::to_string(v.f64); break;
      case Value::Type::String: s += "'" + std::string(v.text) + "'"; break;
    }
    s += '|';
  }
  return s;
}

// The reference side of each comparison: it renders rows as they arrive, one at a time, on the
// calling thread.
struct Sequential final : RowSink {
  std::vector<std::string> rows;
  std::optional<uint64_t> limit;
  bool row(const Row& row) override {
    rows.push_back(render(row));
    // False stops the read. The row that reaches the limit is already stored: with a limit of 1,
    // the first row is kept and the answer is false.
    return !limit || rows.size() < *limit;
  }
};

struct CopiedBatch final : RowBatch {
  OwnedRows rows;
};

// Gathers rows for one batch at a time. The batch type it hands out is the one Collector::consume
// casts back to.
class CopyBuilder final : public BatchBuilder {
 public:
  void add(const Row& row) override { batch_->rows.add(row); }
  size_t bytes() const override { return batch_->rows.bytes(); }
  std::unique_ptr<RowBatch> take() override {
    auto b = std::move(batch_);
    // A fresh batch goes in at once, because the move leaves batch_ null and add() and bytes()
    // dereference it without a check.
    batch_ = std::make_unique<CopiedBatch>();
    return b;
  }

 private:
  std::unique_ptr<CopiedBatch> batch_ = std::make_unique<CopiedBatch>();
};

// Puts the batches back into one list of rendered rows, comparable with Sequential::rows. It takes
// no lock, so it relies on consume() calls not overlapping.
struct Collector final : BatchConsumer {
  std::vector<std::string> rows;
  std::vector<uint32_t> endOffsets;
  // The largest value means no throw, since rows.size() never gets there.
  uint64_t throwAt = UINT64_MAX;
  std::unique_ptr<BatchBuilder> makeBuilder() override { return std::make_unique<CopyBuilder>(); }
  void consume(RowBatch& batch, size_t count, const BatchPlace& place) override {
    // Batches must come in table order without gaps or repeats: the first row of each has the
    // index that follows the rows already held.
    EXPECT_EQ(place.firstIndex, rows.size());
    std::vector<Value> scratch;
    for (size_t i = 0; i < count; ++i) {
      // Checked before the row is added, so exactly throwAt rows are held when the exception
      // leaves.
      if (rows.size() == throwAt) throw std::runtime_error("consumer failed");
      // The cast holds because makeBuilder() returns only CopyBuilder, whose take() gives a
      // CopiedBatch. Rows past count are ignored even if the batch holds more.
      rows.push_back(
          render(static_cast<CopiedBatch&>(batch).rows.row(i, place.firstIndex + i, scratch)));
    }
    endOffsets.push_back(place.endOffset);
  }
};

// Reasons are compared through their words, so that a failure prints something readable; the end
// is compared as an integer.
void expectSameResult(const ReadResult& a, const ReadResult& b) {
  EXPECT_EQ(static_cast<int>(a.end), static_cast<int>(b.end));
  EXPECT_EQ(a.records, b.records);
  EXPECT_EQ(a.recordCount, b.recordCount);
  EXPECT_EQ(a.stopOffset, b.stopOffset);
  EXPECT_EQ(a.damagedValues, b.damagedValues);
  EXPECT_EQ(reasonWord(a.reason), reasonWord(b.reason));
  EXPECT_EQ(a.statusByte, b.statusByte);
  EXPECT_EQ(a.recordLength, b.recordLength);
  EXPECT_EQ(a.dataSize, b.dataSize);
}

struct TableCase {
  const char* name;
  test::TableEnd end;
  int at;
  ReadResult::Reason reason;  // of the whole table's read
};

// The filter and the directory are set up once and shared by every table case; the file name comes
// from the case, so one case doesn't overwrite another's table.
class ParallelRead : public ::testing::TestWithParam<TableCase> {
 protected:
  static void SetUpTestSuite() {
    filter_ = FilterLibrary::load(ZUVED_TEST_FILTER);
    dir_ = test::freshDirectory("parallel-read");
  }
  static void TearDownTestSuite() { filter_.reset(); }

  std::string write(const maker::DatabaseBuilder& db) {
    const std::string name = std::string(GetParam().name) + ".DBA";
    db.writeTo(dir_, name);
    // Kept for the test body, which works out its range sizes from it, so write() has to run
    // first.
    length_ = db.recordLength();
    return (dir_ / name).string();
  }

  static std::shared_ptr<const FilterLibrary> filter_;
  static std::filesystem::path dir_;
  uint32_t length_ = 0;
};
std::shared_ptr<const FilterLibrary> ParallelRead::filter_;
std::filesystem::path ParallelRead::dir_;

TEST_P(ParallelRead, GivesTheRowsAndResultOfOneSequentialRead) {
  const std::string path = write(test::splitTable(300, GetParam().end, GetParam().at));
  // Opens a new Document on each call, so the sequential read and the parallel ones share no open
  // document.
  auto open = [&] { return Document::open(filter_, path); };
  for (std::optional<uint64_t> limit :
       {std::optional<uint64_t>(), std::optional<uint64_t>(1), std::optional<uint64_t>(97),
        std::optional<uint64_t>(100000)}) {
    Document doc = open();
    Sequential expected;
    expected.limit = limit;
    const ReadResult want = doc.read(expected);
    // Only a read that its limit can't cut short has to end for the table's own reason. The limits
    // 1 and 97 may stop it earlier, so there the sequential result alone is the yardstick.
    if (!limit || *limit > 300) {
      EXPECT_EQ(reasonWord(want.reason), reasonWord(GetParam().reason));
      EXPECT_EQ(want.recordLength, length_);
      EXPECT_EQ(want.complete(), GetParam().reason == ReadResult::Reason::EndMark ||
                                     GetParam().reason == ReadResult::Reason::EndOfFile);
    }
    // Ranges of one record, of a few (edges inside and outside the runs of
    // deleted records), and as chosen by the size of the data.
    for (uint32_t records : {1u, 3u, 8u, 0u}) {
      for (unsigned threads : {2u, 4u}) {
        SCOPED_TRACE("limit " + (limit ? std::to_string(*limit) : "none") + ", range " +
                     std::to_string(records) + " records, " + std::to_string(threads) + " threads");
        ParallelReadOptions options;
        options.threads = threads;
        options.limit = limit;
        // With 3 records a range is three record lengths; with 0 the product is 0, which leaves
        // the choice of size to the reader.
        options.rangeBytes = records * length_;
        // Five rows are more than the ranges of 1 and 3 records can hold and fewer than 8, so
        // batches are tried both larger and smaller than a range.
        options.batchRows = 5;  // many batches, so the queues fill
        options.queuedBatches = 1;
        Collector got;
        const ReadResult r = readInParallel(open, got, options);
        EXPECT_EQ(got.rows, expected.rows);
        expectSameResult(r, want);
      }
    }
  }
}

// The case name serves both as the test's suffix and as the database's file name, so it must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Tables, ParallelRead,
    ::testing::Values(
        TableCase{"EndMark", test::TableEnd::EndMark, 0, ReadResult::Reason::EndMark},
        TableCase{"EndMarkInside", test::TableEnd::EndMarkThenData, 140,
                  ReadResult::Reason::EndMark},
        TableCase{"EndMarkFirst", test::TableEnd::EndMarkThenData, 0, ReadResult::Reason::EndMark},
        TableCase{"Damaged", test::TableEnd::Damaged, 171, ReadResult::Reason::Damaged},
        TableCase{"DamagedFirst", test::TableEnd::Damaged, 0, ReadResult::Reason::Damaged},
        TableCase{"CutLastRecord", test::TableEnd::CutLastRecord, 0, ReadResult::Reason::CutRecord},
        TableCase{"DeletedAtEnd", test::TableEnd::DeletedAtEnd, 0, ReadResult::Reason::EndOfFile}),
    [](const auto& info) { return std::string(info.param.name); });

// The ranges are cut at multiples of the record length that the definition
// file gives, whatever the data file holds: deleted records first, no
// record at all, a database on disk or in memory.
TEST(ParallelReadRecordLength, ComesFromTheDefinitionFile) {
  auto filter = FilterLibrary::load(ZUVED_TEST_FILTER);
  const auto dir = test::freshDirectory("parallel-record-length");
  maker::DatabaseBuilder db;
  db.text("NAME", 12);
  db.number("N", 4);
  db.choice("C", {"a", "b"});
  // The data file starts with three deleted records, so its first status byte is not that of a
  // live row.
  for (int i = 0; i < 3; ++i) db.deletedRow({"x", i, "a"});
  db.row({"a", 1, "b"});
  db.writeTo(dir, "S.DBA");
  EXPECT_EQ(Document::open(filter, (dir / "S.DBA").string()).recordLength(), db.recordLength());

  // Nine fields and no rows: the length can't be learned from a record.
  maker::DatabaseBuilder empty;
  for (int i = 0; i < 9; ++i) empty.text("T" + std::to_string(i), 3);  // the count's own byte rule
  empty.writeTo(dir, "E.DBA");
  EXPECT_EQ(Document::open(filter, (dir / "E.DBA").string()).recordLength(), empty.recordLength());

  const maker::BuiltDatabase built = db.build();
  MemoryOpenService memory;
  memory.add("M.DBA", built.definition);
  memory.add("M.dbm", built.data);
  EXPECT_EQ(Document::open(filter, memory, "M.DBA").recordLength(), db.recordLength());
}

TEST(ParallelReadFailure, AConsumerErrorEndsTheReadAndReachesTheCaller) {
  auto filter = FilterLibrary::load(ZUVED_TEST_FILTER);
  const auto dir = test::freshDirectory("parallel-failure");
  test::numbered(2000).writeTo(dir, "F.DBA");
  const std::string path = (dir / "F.DBA").string();
  ParallelReadOptions options;
  options.threads = 4;
  // A plain byte count, chosen without regard to the record length, unlike the multiples used in
  // the table cases.
  options.rangeBytes = 64;
  options.batchRows = 7;
  Collector got;
  // Below the table's 2000 rows, so the throw happens with rows still to come.
  got.throwAt = 1234;
  // The exception has to arrive with its own type, not wrapped or turned into a ReadResult.
  EXPECT_THROW(readInParallel([&] { return Document::open(filter, path); }, got, options),
               std::runtime_error);
  // Nothing is delivered after the failure: the rows held are 0 to 1233, and the last one starts
  // with its index, "1233:".
  ASSERT_EQ(got.rows.size(), 1234u);
  EXPECT_EQ(got.rows.back().substr(0, 5), "1233:");

  // A database that cannot be opened fails before any row.
  Collector none;
  // This collector never throws, so the Error can only come from opening the database.
  EXPECT_THROW(readInParallel([&] { return Document::open(filter, (dir / "NONE.DBA").string()); },
                              none, options),
               Error);
}

}  // namespace
}  // namespace zuved
