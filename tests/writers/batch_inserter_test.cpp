// The inserting thread of the SQLite file writer on its own: batches go in
// in order, full statements and the rows left at the end, into whichever
// table each is handed over for; after a failure nothing more goes in,
// and the first failure is the one thrown, at the next hand-over or wait.
#include "batch_inserter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "zuved/code_page.h"

namespace zuved::writers {

using output::WriteError;
using table::OutputColumn;

namespace {

class BatchInserterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        sqlite3_open_v2(":memory:", &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
        SQLITE_OK);
    columns_ = {{"N", &number_, 0}, {"T", &text_, 1}};
  }
  void TearDown() override { sqlite3_close(db_); }

  void exec(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  // Rows numbered from `first` on, with the text "tN".
  EncodedBatch batch(int first, int rows) {
    ValueCounts counts;
    SqliteRowEncoder encoder(columns_, codePage_, counts);
    EncodedBatch b;
    for (int n = first; n < first + rows; ++n) {
      const std::string text = "t" + std::to_string(n);
      zuved::Value values[2];
      values[0].type = zuved::Value::Type::Int32;
      values[0].i32 = n;
      values[1].type = zuved::Value::Type::String;
      values[1].text = text;
      zuved::Row row;
      row.values = values;
      encoder.encode(row, b.bytes);
      ++b.rows;
    }
    return b;
  }
  // The table's rows as "N:T" in rowid order.
  std::vector<std::string> rowsOf(const std::string& table) {
    std::vector<std::string> rows;
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT N, T FROM " + table + " ORDER BY rowid";
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(s) == SQLITE_ROW)
      rows.push_back(std::to_string(sqlite3_column_int(s, 0)) + ":" +
                     reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    sqlite3_finalize(s);
    return rows;
  }
  static std::vector<std::string> numbered(int first, int count) {
    std::vector<std::string> rows;
    for (int n = first; n < first + count; ++n)
      rows.push_back(std::to_string(n) + ":t" + std::to_string(n));
    return rows;
  }
  BatchInserter::Failure failure() {
    return [this](const std::string& what) {
      return WriteError(what + " the file: " + sqlite3_errmsg(db_));
    };
  }

  sqlite3* db_ = nullptr;
  CodePage codePage_ = CodePage::load("cp437");
  zuved::Column number_, text_;
  std::vector<OutputColumn> columns_;
};

TEST_F(BatchInserterTest, BatchesGoInInOrderIntoTheirTables) {
  exec("CREATE TABLE a (N INTEGER, T TEXT)");
  {
    BatchInserter inserter(db_, 2, 4, "cannot add rows to", failure());
    // Full statements only, then a tail of 3, then a tail of another size:
    // each is prepared for its own number of rows.
    for (auto [first, rows] : {std::pair{0, 8}, {8, 7}, {15, 2}}) {
      EncodedBatch b = batch(first, rows);
      inserter.take(b, "a");
      EXPECT_EQ(b.rows, 0u);
      EXPECT_EQ(b.bytes.size(), 0u);
    }
    // A table made on the thread before its rows, named with its columns.
    EncodedBatch b = batch(100, 5);
    inserter.take(b, "\"b\" (\"N\", \"T\")", "CREATE TABLE b (N INTEGER, T TEXT)");
    b = batch(17, 1);
    inserter.take(b, "a");
    inserter.wait();
  }
  EXPECT_EQ(rowsOf("a"), numbered(0, 18));
  EXPECT_EQ(rowsOf("b"), numbered(100, 5));
}

TEST_F(BatchInserterTest, TheFirstFailureIsKeptAndNothingMoreGoesIn) {
  exec("CREATE TABLE a (N INTEGER UNIQUE, T TEXT)");
  BatchInserter inserter(db_, 2, 4, "cannot add rows to", failure());
  EncodedBatch b = batch(0, 4);
  inserter.take(b, "a");
  b = batch(2, 4);  // repeats 2 and 3
  inserter.take(b, "a");
  // The next hand-over waits for the batch before, and finds it failed.
  b = batch(10, 4);
  try {
    inserter.take(b, "missing");  // would fail otherwise
    FAIL() << "no failure";
  } catch (const WriteError& err) {
    EXPECT_NE(std::string(err.what()).find("cannot insert a row into the file: UNIQUE"),
              std::string::npos)
        << err.what();
  }
  EXPECT_THROW(inserter.wait(), WriteError);
  b = batch(20, 4);
  EXPECT_THROW(inserter.take(b, "a"), WriteError);
  inserter.stop();
  EXPECT_EQ(rowsOf("a"), numbered(0, 4));
}

TEST_F(BatchInserterTest, ARefusedStatementSaysWhatCouldNotBeDone) {
  BatchInserter inserter(db_, 2, 4, "cannot add rows to table \"x\" of", failure());
  EncodedBatch b = batch(0, 2);
  inserter.take(b, "x");
  try {
    inserter.wait();
    FAIL() << "no failure";
  } catch (const WriteError& err) {
    EXPECT_EQ(std::string(err.what()),
              "cannot add rows to table \"x\" of the file: no such table: x");
  }
}

}  // namespace
}  // namespace zuved::writers
