// A field of no bytes reads the same whatever the data window holds: read
// straight through, replayed through the position words, or asked for
// directly, every record gives the same value for it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "document_session.h"
#include "fake_file_set.h"
#include "output_recorder.h"
#include "robustness_databases.h"

namespace zuved::testing {
namespace {

constexpr const char* kName = "E.DBA";

class EmptyField : public ::testing::Test {
 protected:
  void SetUp() override {
    db = robustness::emptyFieldPastTheWindowDatabase();
    ASSERT_EQ(db.recordLength(), 70u);
    serveDatabase(files, db.build(), kName);
    doc.emplace(files, out, kName);
    ASSERT_EQ(doc->open(), 0);
    doc->section();
    out.clear();
  }
  // The values of one VwStreamRead in which the host stops after the
  // first record.
  std::string readOne() {
    out.setBoundaryAnswers({1}, 1);
    const size_t mark = out.mark();
    doc->read();
    return out.summary(mark);
  }
  std::string record(int i) {
    return "value('R" + std::to_string(i) + "'), value(f4:0), boundary(5," +
           std::to_string(70 * i) + ")";
  }

  maker::DatabaseBuilder db;
  FakeFileSet files;
  OutputRecorder out;
  std::optional<DocumentSession> doc;
};

TEST_F(EmptyField, AReplayFromTheSavedPositionGivesTheSameRecord) {
  // The first read leaves the window at the start of the data file; the
  // second record's empty field lies at the file's end, past that window.
  EXPECT_EQ(readOne(), record(0));
  const ZuvedPosition middle = doc->getData();
  EXPECT_EQ(readOne(), record(1));
  // After the replay's own refill the window ends exactly at that field.
  doc->setData(middle);
  EXPECT_EQ(readOne(), record(1));
  EXPECT_EQ(files.serviceFilesOpen(), 0u);
}

TEST_F(EmptyField, EveryRecordGivesAZeroWhereverItsFieldLies) {
  out.setBoundaryLimit(100);
  doc->read();
  const auto records = out.records();
  ASSERT_EQ(records.size(), static_cast<size_t>(robustness::kEmptyFieldRecords) + 1);
  for (int i = 0; i < robustness::kEmptyFieldRecords; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(records[i].size(), 2u);
    EXPECT_FALSE(records[i][1].isNull);
    EXPECT_EQ(records[i][1].value, std::vector<uint8_t>(4, 0));
  }
  // No refill is made for the empty fields: besides the open's check, the
  // data file is opened for the window at 0, for the record that crosses
  // its end, and for the end of the data.
  EXPECT_EQ(files.count(HostOp::Open, "E.dbm"), 4u) << files.summary("E.dbm");
}

}  // namespace
}  // namespace zuved::testing
