// Seeks on a table of 1,000,000 records: a query on the rowid reads the
// records it asks for (counted through the host library), not the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "extension_connection.h"
#include "sample_databases.h"

namespace zuved::test {
namespace {

namespace fs = std::filesystem;

// One database is built for the whole suite, and each test opens its own connection with a virtual
// table over it. The cost of a query is the difference in the extension's read counter around it.
// Rowids step by the record length: record n, counted from 0, has rowid n times that length, which
// SetUp learns through SQL before a test turns record numbers into rowids.
constexpr int kRecords = 1000000;

class Seeks : public ::testing::Test {
 protected:
  // Runs once before the first test, which is why definition_ is static; TearDownTestSuite frees
  // it.
  static void SetUpTestSuite() {
    definition_ =
        new fs::path(numbered(kRecords).writeTo(freshDirectory("seeks"), "BIG.DBA").definition);
  }
  static void TearDownTestSuite() { delete definition_; }

  void SetUp() override {
    ASSERT_EQ(
        db_.exec("CREATE VIRTUAL TABLE big USING zuved(" + sqlText(definition_->string()) + ")"),
        SQLITE_OK);
    // Record 0 has rowid 0, so the first rowid above 0 is that of record 1, which equals one
    // record length. With a length of 0 each offsetOf would give 0, hence the check that follows.
    length_ = db_.integer("SELECT rowid FROM big WHERE rowid > 0 LIMIT 1");
    ASSERT_GT(length_, 0);
  }

  // The records the query read.
  long long readBy(const std::string& sql, TypedRows* rows = nullptr) {
    // rows() collects the whole result before the counter is read again, so the difference covers
    // the complete query.
    const long long before = db_.recordsRead();
    TypedRows r = db_.rows(sql);
    if (rows != nullptr) *rows = std::move(r);
    return db_.recordsRead() - before;
  }
  std::string offsetOf(long long record) const { return std::to_string(record * length_); }

  static fs::path* definition_;
  ExtensionConnection db_;
  long long length_ = 0;
};

fs::path* Seeks::definition_ = nullptr;

TEST_F(Seeks, EqualReadsOneRecord) {
  TypedRows rows;
  EXPECT_EQ(readBy("SELECT rowid, * FROM big WHERE rowid = " + offsetOf(765432), &rows), 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].value, offsetOf(765432));
  EXPECT_EQ(rows[0][1].value, "R765432");
  // Between records, before the first and past the last: no row, no read.
  for (const std::string& at : {std::to_string(765432 * length_ + 1), std::string("-1"),
                                offsetOf(kRecords), std::string("'x'")})
    EXPECT_EQ(readBy("SELECT * FROM big WHERE rowid = " + at, &rows), 0) << at;
}

TEST_F(Seeks, RangesStartThereAndEndAtTheirBound) {
  TypedRows rows;
  EXPECT_LE(readBy("SELECT rowid FROM big WHERE rowid > " + offsetOf(900000) + " LIMIT 3", &rows),
            3);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0].value, offsetOf(900001));
  // Records 10 to 19 match, ten in all. The eleventh read leaves room for the record at the upper
  // bound, which a scan may have to read to see that it is done.
  EXPECT_LE(readBy("SELECT count(*) FROM big WHERE rowid >= " + offsetOf(10) + " AND rowid < " +
                       offsetOf(20),
                   &rows),
            11);
  EXPECT_EQ(rows[0][0].value, "10");
  // A bound between records, and a real one.
  readBy("SELECT min(rowid), count(*) FROM big WHERE rowid >= " +
             std::to_string(999990 * length_ - 1) +
             " AND rowid <= " + std::to_string(999995 * length_ + 0.5),
         &rows);
  // The lower bound lies one below record 999990 and the upper one half above record 999995, so
  // records 999990 to 999995 remain, six rows.
  EXPECT_EQ(rows[0][0].value, offsetOf(999990));
  EXPECT_EQ(rows[0][1].value, "6");
}

TEST_F(Seeks, OrderByRowidAndLimitStopTheRead) {
  // SQLite names a temporary B-TREE in the plan's last column when it sorts for ORDER BY. Such a
  // sort would read the whole table before giving the first row.
  TypedRows plan = db_.rows("EXPLAIN QUERY PLAN SELECT * FROM big ORDER BY rowid LIMIT 2");
  for (const auto& step : plan) EXPECT_EQ(step.back().value.find("B-TREE"), std::string::npos);
  EXPECT_EQ(readBy("SELECT * FROM big ORDER BY rowid LIMIT 2"), 2);
  // Skipped rows are still read: 10 for the offset and 5 returned make 15.
  EXPECT_EQ(readBy("SELECT * FROM big LIMIT 5 OFFSET 10"), 15);
}

TEST_F(Seeks, JoinOnRowidSeeksEachKey) {
  ASSERT_EQ(db_.exec("CREATE TABLE keys(k INTEGER); INSERT INTO keys VALUES (" + offsetOf(3) +
                     "), (" + offsetOf(500000) + "), (" + offsetOf(999999) + ")"),
            SQLITE_OK);
  TypedRows rows;
  // One read for each of the three keys. b.* leaves out the rowid, so column 0 is the text here.
  EXPECT_EQ(readBy("SELECT b.* FROM keys JOIN big b ON b.rowid = keys.k ORDER BY keys.k", &rows),
            3);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][0].value, "R999999");
}

}  // namespace
}  // namespace zuved::test
