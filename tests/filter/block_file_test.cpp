// The block layer over HostFile: the two open attempts and the bare part of
// a name, and how the other operations pass arguments and statuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_file_set.h"
#include "io/block_file.h"

namespace zuved::testing {
namespace {

class BlockFile : public ::testing::Test {
 protected:
  void SetUp() override {
    files.add("DEF", Bytes(10, 0));
    ref = files.openForHost("DEF");
  }
  void TearDown() override { EXPECT_EQ(files.misuseCount(), 0u); }

  FakeFileSet files;
  HostFile* ref = nullptr;
};

struct OpenCase {
  const char* name;
  const char* present;  // the one file the set holds besides DEF, or ""
  bool failFirst;       // the first attempt fails whatever the name
  std::string calls;    // the open calls, in order
  const char* opened;   // the file opened, or nullptr for -1
};

const OpenCase kOpenCases[] = {
    {"CUST.dbm", "CUST.dbm", false, "open(1,'CUST.dbm')", "CUST.dbm"},
    {"dir/sub/CUST.dbm", "CUST.dbm", false, "open(1,'dir/sub/CUST.dbm')=fail, open(9,'CUST.dbm')",
     "CUST.dbm"},
    {"C:\\DATA\\CUST.dbm", "CUST.dbm", false,
     "open(1,'C:\\DATA\\CUST.dbm')=fail, open(9,'CUST.dbm')", "CUST.dbm"},
    // The last separator counts, whichever of the three it is.
    {"a/b\\c:CUST.dbm", "CUST.dbm", false, "open(1,'a/b\\c:CUST.dbm')=fail, open(9,'CUST.dbm')",
     "CUST.dbm"},
    {"C:CUST.dbm", "CUST.dbm", false, "open(1,'C:CUST.dbm')=fail, open(9,'CUST.dbm')", "CUST.dbm"},
    {"a:b\\c/d", "d", false, "open(1,'a:b\\c/d')=fail, open(9,'d')", "d"},
    {"a/b:c", "c", false, "open(1,'a/b:c')=fail, open(9,'c')", "c"},
    // A trailing separator leaves an empty bare part.
    {"dir/", "", false, "open(1,'dir/')=fail, open(9,'')=fail", nullptr},
    // A lone separator at the start is part of the name.
    {"/CUST.dbm", "", true, "open(1,'/CUST.dbm')=fail, open(9,'/CUST.dbm')=fail", nullptr},
    {"\\CUST.dbm", "\\CUST.dbm", true, "open(1,'\\CUST.dbm')=fail, open(9,'\\CUST.dbm')",
     "\\CUST.dbm"},
    // No separator: the same characters again, now beside the reference.
    {"CUST.dbm", "CUST.dbm", true, "open(1,'CUST.dbm')=fail, open(9,'CUST.dbm')", "CUST.dbm"},
    {"missing/X.dbm", "", false, "open(1,'missing/X.dbm')=fail, open(9,'X.dbm')=fail", nullptr},
};

TEST_F(BlockFile, OpenTriesTheNameThenItsBarePart) {
  for (const auto& c : kOpenCases) {
    SCOPED_TRACE(c.name);
    FakeFileSet set;  // a fresh set per case, current for kind 1 opens
    set.add("DEF", {});
    if (*c.present) set.add(c.present, Bytes(3, 1));
    if (c.failFirst) set.failNth(HostOp::Open, 1);
    HostFile* reference = set.openForHost("DEF");

    HostFile* got = VwBlockOpen(reference, c.name);

    EXPECT_EQ(set.summary(), c.calls);
    for (const HostCall& call : set.calls()) {
      EXPECT_EQ(call.mode, 1u);
      if (call.kind == ZUVED_OPEN_RELATIVE) {
        EXPECT_EQ(call.reference, "DEF");
      }
    }
    if (c.opened) {
      ASSERT_NE(got, failedHostFile());
      EXPECT_EQ(set.nameOf(got), c.opened);
      EXPECT_EQ(set.serviceFilesOpen(), 1u);
      EXPECT_EQ(VwBlockClose(got), 0);
    } else {
      EXPECT_EQ(got, failedHostFile());
    }
    EXPECT_EQ(set.serviceFilesOpen(), 0u);
    EXPECT_EQ(set.misuseCount(), 0u);
  }
}

TEST_F(BlockFile, AnEmptyNameCallsNoOpen) {
  EXPECT_EQ(VwBlockOpen(ref, ""), failedHostFile());
  EXPECT_EQ(files.summary(), "");
}

TEST_F(BlockFile, ABarePartTooLongForTheRecordIsRefusedNotCut) {
  const std::string fits(255, 'f');
  files.add(fits, {});
  const std::string longest = "dir/" + fits;
  HostFile* got = VwBlockOpen(ref, longest.c_str());
  ASSERT_NE(got, failedHostFile());
  EXPECT_EQ(files.nameOf(got), fits);
  VwBlockClose(got);

  const std::string tooLong = "dir/" + std::string(256, 'f');
  files.clearLog();
  EXPECT_EQ(VwBlockOpen(ref, tooLong.c_str()), failedHostFile());
  EXPECT_EQ(files.count(HostOp::Open), 1u) << files.summary();
  EXPECT_EQ(files.calls()[0].kind, uint32_t{ZUVED_OPEN_PATH});
  EXPECT_EQ(files.serviceFilesOpen(), 0u);
}

TEST_F(BlockFile, CloseAnswersZeroEvenWhenTheHostFails) {
  files.add("D", {});
  HostFile* d = VwBlockOpen(ref, "D");
  ASSERT_NE(d, failedHostFile());
  files.failNth(HostOp::Close, 1);
  EXPECT_EQ(VwBlockClose(d), 0);
  EXPECT_EQ(files.summary("D"), "open(1,'D'), close=fail");
  EXPECT_EQ(files.serviceFilesOpen(), 0u);
}

TEST_F(BlockFile, SeekPassesOriginBeforeOffsetToTheHost) {
  EXPECT_EQ(VwBlockSeek(ref, 100, 0), 0);
  EXPECT_EQ(VwBlockSeek(ref, -3, 2), 0);
  EXPECT_EQ(files.summary(), "seek(0,100), seek(2,-3)");
  files.failNth(HostOp::Seek, 1);
  EXPECT_EQ(VwBlockSeek(ref, 4, 0), -1);
}

TEST_F(BlockFile, ReadAndTellPassStatusesAndCounts) {
  files.add("D", Bytes{1, 2, 3, 4, 5});
  HostFile* d = files.openForHost("D");
  uint8_t buf[8] = {};
  uint16_t got = 0xFFFF;
  EXPECT_EQ(VwBlockRead(d, buf, 8, &got), 0);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(buf[4], 5);
  EXPECT_EQ(VwBlockTell(d), 5u);
  EXPECT_EQ(VwBlockRead(d, buf, 8, &got), 0);
  EXPECT_EQ(got, 0u) << "the end: success with nothing";

  files.failNth(HostOp::Read, 1);
  EXPECT_EQ(VwBlockRead(d, buf, 8, &got), -1);
  files.failNth(HostOp::Tell, 1);
  EXPECT_EQ(VwBlockTell(d), 0xFFFFFFFFu);
  EXPECT_EQ(files.summary("D"), "read(8)=5, tell, read(8)=0, read(8)=fail, tell=fail");
}

// A host that claims to have read more than it was asked for.
struct OverclaimingFile {
  HostFile slots{};
  static int32_t read(HostFile*, void* dest, uint32_t wanted, uint32_t* got) {
    std::memset(dest, 'x', wanted);
    *got = wanted + 1000;
    return 0;
  }
  OverclaimingFile() { slots.read = &read; }
};

TEST(BlockFileHost, AReadCountAboveTheRequestIsHeldToIt) {
  OverclaimingFile f;
  uint8_t buf[16];
  uint16_t got = 0;
  EXPECT_EQ(VwBlockRead(&f.slots, buf, sizeof buf, &got), 0);
  EXPECT_EQ(got, sizeof buf);
}

}  // namespace
}  // namespace zuved::testing
