// No value is built from bytes the field does not own: a field that runs
// past the end of the data file is refused (or null, for floating point)
// even when the window still holds older bytes beyond its valid part.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "document_session.h"

namespace zuved::testing {
namespace {

using maker::DatabaseBuilder;
using maker::FieldHandle;

constexpr const char* kDefName = "NAME.DBA";
constexpr int kRecords = 200;

enum class LastRecord { FieldNull, FieldValue, RecordFails };

struct BoundsCase {
  const char* name;
  std::function<FieldHandle(DatabaseBuilder&)> declare;
  LastRecord last;
};
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class FieldPastDataEnd : public ::testing::TestWithParam<BoundsCase> {};

// A key field, then the field under test placed so that it starts two bytes
// before its record's end: in the last record it runs past the data file's
// end. The records before it fill the first window with non-zero bytes,
// which stay behind the valid part of later windows.
TEST_P(FieldPastDataEnd, LastRecord) {
  DatabaseBuilder db;
  db.text("K", 8);
  FieldHandle f = GetParam().declare(db);
  const uint32_t L = db.recordLength();
  f.dataOffset(static_cast<uint16_t>(L - 2));
  for (int r = 0; r < kRecords; ++r) db.row({std::string(8, static_cast<char>('A' + r % 26))}, 2);
  ASSERT_GT(db.dataSize(), 2048u);

  FakeFileSet files;
  serveDatabase(files, db.build(), kDefName);
  OutputRecorder out;
  DocumentSession doc(files, out, kDefName);
  ASSERT_EQ(doc.open(), ZUVED_OPEN_OK);
  out.setValueKinds({ZUVED_VALUE_STRING, kValueKindUnknown});
  out.setBoundaryLimit(kRecords + 10);
  doc.read();

  const auto boundaries = out.calls(OutputKind::Boundary);
  const auto records = out.records();
  const uint32_t lastPos = (kRecords - 1) * L;
  // Every record before the last is delivered whole.
  ASSERT_GE(boundaries.size(), static_cast<size_t>(kRecords));
  for (int r = 0; r + 1 < kRecords; ++r) {
    ASSERT_EQ(boundaries[r].arg1, 5u) << r;
    ASSERT_EQ(records[r].size(), 2u) << r;
  }
  const auto& last = records[kRecords - 1];
  switch (GetParam().last) {
    case LastRecord::RecordFails:
      ASSERT_EQ(boundaries.size(), static_cast<size_t>(kRecords));
      EXPECT_EQ(boundaries.back().str(), "boundary(2,0)");
      ASSERT_EQ(last.size(), 1u);
      EXPECT_EQ(doc.getData().recordPos, lastPos);
      break;
    case LastRecord::FieldNull:
    case LastRecord::FieldValue:
      ASSERT_EQ(boundaries.size(), static_cast<size_t>(kRecords + 1));
      EXPECT_EQ(boundaries[kRecords - 1].arg2, lastPos);
      ASSERT_EQ(last.size(), 2u);
      EXPECT_EQ(last[1].isNull, GetParam().last == LastRecord::FieldNull);
      break;
  }
  EXPECT_EQ(last[0].asString(), std::string(8, static_cast<char>('A' + (kRecords - 1) % 26)));
  EXPECT_EQ(files.serviceFilesOpen(), 0u);
}

const BoundsCase kBoundsCases[] = {
    {"Text", [](DatabaseBuilder& db) { return db.text("X", 8); }, LastRecord::RecordFails},
    {"Digits", [](DatabaseBuilder& db) { return db.digits("X", 8, 8, 0); },
     LastRecord::RecordFails},
    {"DigitsOfNullFormat", [](DatabaseBuilder& db) { return db.digits("X", 8, 8, 1); },
     LastRecord::RecordFails},
    {"Integer", [](DatabaseBuilder& db) { return db.number("X", 4); }, LastRecord::RecordFails},
    {"IntegerStorageOf8", [](DatabaseBuilder& db) { return db.number("X", 8); },
     LastRecord::FieldNull},
    {"Double", [](DatabaseBuilder& db) { return db.floating("X", 8, 1); }, LastRecord::FieldNull},
    {"Float", [](DatabaseBuilder& db) { return db.floating("X", 4, 2); }, LastRecord::FieldNull},
    {"StorageKind5NotRead", [](DatabaseBuilder& db) { return db.number("X", 4, 5); },
     LastRecord::FieldValue},
    {"Date", [](DatabaseBuilder& db) { return db.date("X"); }, LastRecord::RecordFails},
    {"Choice", [](DatabaseBuilder& db) { return db.choice("X", {"a"}).dataLen(4); },
     LastRecord::RecordFails},
};

INSTANTIATE_TEST_SUITE_P(Records, FieldPastDataEnd, ::testing::ValuesIn(kBoundsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuved::testing
