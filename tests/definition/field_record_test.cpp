// get_field on its own: when it seeks, what it decodes, and what it leaves
// in nextPos and the descriptor when the record cannot be read.
#include <gtest/gtest.h>

#include <cstring>

#include "definition/field_record.h"
#include "fake_file_set.h"
#include "io/char_file.h"

namespace zuved::testing {
namespace {

constexpr const char* kFile = "D";

// 40 header bytes, then two field records: bytes 1..16 and 101..116.
Bytes twoRecords() {
  Bytes b(40, 0);
  for (uint8_t i = 1; i <= 16; ++i) b.push_back(i);
  for (uint8_t i = 101; i <= 116; ++i) b.push_back(i);
  return b;
}

class GetField : public ::testing::Test {
 protected:
  void SetUp() override {
    files.add(kFile, twoRecords());
    host = files.openForHost(kFile);
    file = VwBlockToChar(host);
    ASSERT_NE(file, nullptr);
    // A byte pattern no decode produces, to see that a failure writes nothing.
    std::memset(static_cast<void*>(&d), 0xEE, sizeof d);
    std::memset(static_cast<void*>(&untouched), 0xEE, sizeof untouched);
  }
  void TearDown() override {
    VwCharToBlock(file);
    files.closeForHost(host);
  }
  bool descriptorUnchanged() const { return std::memcmp(&d, &untouched, sizeof d) == 0; }

  FakeFileSet files;
  HostFile* host = nullptr;
  CharFile* file = nullptr;
  FieldDescriptor d;
  FieldDescriptor untouched;
};

TEST_F(GetField, DecodesEveryMemberLittleEndian) {
  uint32_t next = 0;
  ASSERT_EQ(get_field(file, 40, &next, &d), 0);
  EXPECT_EQ(next, 56u);
  EXPECT_EQ(d.nameOffset, 0x0201);
  EXPECT_EQ(d.type, 3);
  EXPECT_EQ(d.displayLen, 4);
  EXPECT_EQ(d.subtype, 5);
  EXPECT_EQ(d.splitLen, 6);
  EXPECT_EQ(d.format, 7);
  EXPECT_EQ(d.dataLen, 8);
  EXPECT_EQ(d.spare8, 9);
  EXPECT_EQ(d.dataOffset, 0x0B0A);
  EXPECT_EQ(d.spare11, 12);
  EXPECT_EQ(d.spare12, 13);
  EXPECT_EQ(d.fieldClass, 14);
  EXPECT_EQ(d.spare14, 0x100F);
}

TEST_F(GetField, PositionEqualToNextPosReadsWhereTheReaderStands) {
  ASSERT_EQ(VwCharSeek(file, 56, 0), 0);
  files.clearLog();
  // The caller claims the reader is at 40; it is at 56, and no seek is made.
  uint32_t next = 40;
  ASSERT_EQ(get_field(file, 40, &next, &d), 0);
  EXPECT_EQ(next, 56u);
  EXPECT_EQ(d.type, 103);
  EXPECT_EQ(files.count(HostOp::Seek), 0u) << files.summary(kFile);
  EXPECT_EQ(VwCharTell(file), 72u);
}

TEST_F(GetField, PositionDifferentFromNextPosSeeks) {
  uint32_t next = 0;
  ASSERT_EQ(get_field(file, 56, &next, &d), 0);
  EXPECT_EQ(d.type, 103);
  EXPECT_EQ(next, 72u);
  next = 9;
  ASSERT_EQ(get_field(file, 40, &next, &d), 0);
  EXPECT_EQ(d.type, 3);
  EXPECT_EQ(next, 56u);
}

TEST_F(GetField, EndOfFileInsideRecordFailsButAdvancesNextPos) {
  files.truncate(kFile, 56 + 8);
  uint32_t next = 56;
  ASSERT_EQ(VwCharSeek(file, 56, 0), 0);
  EXPECT_EQ(get_field(file, 56, &next, &d), -1);
  EXPECT_EQ(next, 72u);
  EXPECT_TRUE(descriptorUnchanged());
  // At the very end as well.
  next = 72;
  EXPECT_EQ(get_field(file, 72, &next, &d), -1);
  EXPECT_EQ(next, 88u);
  EXPECT_TRUE(descriptorUnchanged());
}

TEST_F(GetField, FailedSeekLeavesNextPosAndDescriptor) {
  files.failNth(HostOp::Seek, 1, kFile);
  uint32_t next = 0;
  EXPECT_EQ(get_field(file, 40, &next, &d), -1);
  EXPECT_EQ(next, 0u);
  EXPECT_TRUE(descriptorUnchanged());
}

}  // namespace
}  // namespace zuved::testing
