// The buffered byte reader: which host calls it makes for a read straight
// through, for seeks inside and outside its buffer, and at and after the
// end of the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_file_set.h"
#include "io/block_file.h"
#include "io/char_file.h"

namespace zuved::testing {
namespace {

// Every offset of the first 64 KiB has a byte of its own within its block of
// 256, and blocks differ, so a byte served from the wrong place shows.
Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return b;
}

constexpr size_t kFileSize = 5000;

class CharReader : public ::testing::Test {
 protected:
  void SetUp() override {
    files.add("F", pattern(kFileSize));
    host = files.openForHost("F");
    cf = VwBlockToChar(host);
    ASSERT_NE(cf, nullptr);
  }
  void TearDown() override {
    if (cf) {
      EXPECT_EQ(VwCharToBlock(cf), host);
    }
    EXPECT_EQ(files.misuseCount(), 0u);
  }
  // The next n bytes, as VwCharGet gives them.
  std::vector<int16_t> get(size_t n) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(VwCharGet(cf));
    return out;
  }
  std::vector<int16_t> expected(size_t from, size_t n) {
    const Bytes& b = files.bytes("F");
    return std::vector<int16_t>(b.begin() + from, b.begin() + from + n);
  }

  FakeFileSet files;
  HostFile* host = nullptr;
  CharFile* cf = nullptr;
};

TEST_F(CharReader, AFileReadStraightThroughCostsOneTellAndOneReadPerBuffer) {
  EXPECT_EQ(VwCharTell(cf), 0u);
  EXPECT_EQ(get(kFileSize), expected(0, kFileSize));
  EXPECT_EQ(files.summary(), "tell, read(2048), tell, read(2048), tell, read(2048)=904");
  EXPECT_EQ(VwCharTell(cf), kFileSize);

  const size_t m = files.mark();
  EXPECT_EQ(VwCharGet(cf), -1);
  EXPECT_EQ(files.summary("", m), "tell, read(2048)=0");
  EXPECT_EQ(files.readSizes("F"), (std::vector<uint32_t>{2048, 2048, 904, 0}));
}

TEST_F(CharReader, AHostFileStandingElsewhereIsSeekedToTheStartFirst) {
  ASSERT_EQ(host->seek(host, ZUVED_SEEK_SET, 100), 0);
  files.clearLog();
  EXPECT_EQ(VwCharGet(cf), files.bytes("F")[0]);
  EXPECT_EQ(files.summary(), "tell, seek(0,0), read(2048)");
}

TEST_F(CharReader, AByteOf255IsNotTheEnd) {
  // At the first byte of a refill, inside the buffer and at the next refill.
  files.add("FF", Bytes(kBufferSize + 1, 0xFF));
  CharFile* ff = VwBlockToChar(files.openForHost("FF"));
  for (uint32_t i = 0; i <= kBufferSize; ++i) ASSERT_EQ(VwCharGet(ff), 255) << "byte " << i;
  EXPECT_EQ(VwCharGet(ff), -1);
  VwCharToBlock(ff);
}

TEST_F(CharReader, ATellThatFailsMakesTheRefillSeek) {
  files.failNth(HostOp::Tell, 1);
  EXPECT_EQ(VwCharGet(cf), files.bytes("F")[0]);
  EXPECT_EQ(files.summary(), "tell=fail, seek(0,0), read(2048)");
}

TEST_F(CharReader, AShortReadMakesAShorterBufferAndReadingGoesOn) {
  files.setReadBehaviour("F", {.maxChunk = 100});
  EXPECT_EQ(get(kFileSize), expected(0, kFileSize));
  EXPECT_EQ(VwCharGet(cf), -1);
  EXPECT_EQ(files.count(HostOp::Seek), 0u) << "each refill goes on where the last ended";
  EXPECT_EQ(files.count(HostOp::Read), kFileSize / 100 + 1);
}

// Reading 10 bytes loads the buffer with offsets 0 to 2047; then a seek.
struct SeekCase {
  int16_t origin;
  int32_t offset;
  uint32_t target;
  std::string calls;  // the host calls of the seek and of the next VwCharGet
};

const SeekCase kSeekCases[] = {
    // Inside the buffer: no host call at all.
    {0, 0, 0, ""},
    {0, 1000, 1000, ""},
    {0, 2047, 2047, ""},
    {1, 5, 15, ""},
    {1, -10, 0, ""},
    // Any origin but 1 and 2 is origin 0.
    {3, 1000, 1000, ""},
    {-1, 1000, 1000, ""},
    {0x7FFF, 2047, 2047, ""},
    // Just past the buffered bytes: the buffer is emptied and the host seeked.
    {0, 2048, 2048, "seek(0,2048), tell, read(2048)"},
    {1, 2038, 2048, "seek(0,2048), tell, read(2048)"},
    {7, 4000, 4000, "seek(0,4000), tell, read(2048)=1000"},
    {0, 5000, 5000, "seek(0,5000), tell, read(2048)=0"},
    // From the end: the host finds the target, which may lie in the buffer.
    {2, 0, 5000, "seek(2,0), tell, seek(0,5000), tell, read(2048)=0"},
    {2, -1, 4999, "seek(2,-1), tell, seek(0,4999), tell, read(2048)=1"},
    {2, -5000, 0, "seek(2,-5000), tell"},
};

TEST_F(CharReader, SeeksInsideTheBufferCostNoHostCall) {
  for (const auto& c : kSeekCases) {
    SCOPED_TRACE(::testing::Message() << "origin " << c.origin << " offset " << c.offset);
    VwCharToBlock(cf);
    cf = VwBlockToChar(host);
    ASSERT_EQ(get(10), expected(0, 10));
    const size_t m = files.mark();

    EXPECT_EQ(VwCharSeek(cf, c.offset, c.origin), 0);
    EXPECT_EQ(VwCharTell(cf), c.target);
    const int16_t next = VwCharGet(cf);
    EXPECT_EQ(next, c.target < kFileSize ? files.bytes("F")[c.target] : -1);
    EXPECT_EQ(files.summary("", m), c.calls);
    if (c.target < kFileSize) {
      EXPECT_EQ(VwCharTell(cf), c.target + 1);
    }
  }
}

TEST_F(CharReader, AFailedSeekFromTheEndLeavesTheReaderWhereItWas) {
  for (HostOp failing : {HostOp::Seek, HostOp::Tell}) {
    VwCharToBlock(cf);
    cf = VwBlockToChar(host);
    ASSERT_EQ(get(10), expected(0, 10));
    files.failNth(failing, 1);
    EXPECT_EQ(VwCharSeek(cf, -100, 2), -1);
    files.clearFaults();
    EXPECT_EQ(VwCharTell(cf), 10u);
    const size_t m = files.mark();
    EXPECT_EQ(VwCharGet(cf), files.bytes("F")[10]);
    EXPECT_EQ(files.summary("", m), "");
  }
}

TEST_F(CharReader, AFailedSeekOutsideTheBufferIsRetriedByTheRefill) {
  ASSERT_EQ(get(10), expected(0, 10));
  const size_t m = files.mark();
  files.failNth(HostOp::Seek, 1);
  EXPECT_EQ(VwCharSeek(cf, 3000, 0), -1);
  EXPECT_EQ(VwCharTell(cf), 3000u) << "the reader stands at the target";
  EXPECT_EQ(VwCharGet(cf), files.bytes("F")[3000]);
  EXPECT_EQ(files.summary("", m), "seek(0,3000)=fail, tell, seek(0,3000), read(2048)=2000");
}

TEST_F(CharReader, AFailedReadMidFileLooksLikeTheEndAndIsRetried) {
  ASSERT_EQ(get(kBufferSize), expected(0, kBufferSize));
  files.failNth(HostOp::Read, 1);
  EXPECT_EQ(VwCharGet(cf), -1);
  EXPECT_EQ(VwCharGet(cf), files.bytes("F")[kBufferSize]);
  EXPECT_EQ(files.summary(), "tell, read(2048), tell, read(2048)=fail, tell, read(2048)");
}

TEST_F(CharReader, AReadThatFailsAtTheEndIsTheEnd) {
  files.setReadBehaviour("F", {.failAtEnd = true});
  EXPECT_EQ(get(kFileSize), expected(0, kFileSize));
  EXPECT_EQ(VwCharGet(cf), -1);
  EXPECT_EQ(VwCharGet(cf), -1);
  EXPECT_EQ(files.count(HostOp::Read), 5u);
}

TEST_F(CharReader, AfterTheEndEveryGetTriesAgainAndAppendedBytesArrive) {
  ASSERT_EQ(get(kFileSize), expected(0, kFileSize));
  const size_t m = files.mark();
  EXPECT_EQ(VwCharGet(cf), -1);
  EXPECT_EQ(VwCharGet(cf), -1);
  EXPECT_EQ(files.summary("", m), "tell, read(2048)=0, tell, read(2048)=0");

  const uint8_t more[] = {0xFF, 0, 42};
  files.append("F", more);
  EXPECT_EQ(get(4), (std::vector<int16_t>{255, 0, 42, -1}));
  EXPECT_EQ(files.count(HostOp::Seek), 0u) << "the reader still stood at the old end";
}

TEST_F(CharReader, RepeatedGetsAtTheEndNeverDeliverOldBytes) {
  // Enough attempts that a 16-bit count of them would have wrapped round
  // to a large positive number of "remaining" bytes.
  ASSERT_EQ(get(kFileSize), expected(0, kFileSize));
  files.setLogging(false);
  for (int i = 0; i < 70000; ++i) ASSERT_EQ(VwCharGet(cf), -1) << "attempt " << i;
  files.setLogging(true);
  // And the reader can still be brought back.
  ASSERT_EQ(VwCharSeek(cf, 4000, 0), 0);
  EXPECT_EQ(VwCharGet(cf), files.bytes("F")[4000]);
}

// A host that claims more bytes than were asked for.
struct OverclaimingFile {
  HostFile slots{};
  uint32_t pos = 0;
  int reads = 0;
  static OverclaimingFile* self(HostFile* f) { return reinterpret_cast<OverclaimingFile*>(f); }
  static int32_t read(HostFile* f, void* dest, uint32_t wanted, uint32_t* got) {
    std::memset(dest, 'x', wanted);
    self(f)->pos += wanted;
    ++self(f)->reads;
    *got = wanted + 1000;
    return 0;
  }
  static int32_t tell(HostFile* f, uint32_t* p) {
    *p = self(f)->pos;
    return 0;
  }
  static int32_t seek(HostFile* f, uint32_t, int32_t offset) {
    self(f)->pos = static_cast<uint32_t>(offset);
    return 0;
  }
  OverclaimingFile() {
    slots.read = &read;
    slots.tell = &tell;
    slots.seek = &seek;
  }
};

TEST(CharReaderHost, ACountAboveTheRequestIsHeldToTheBuffer) {
  OverclaimingFile f;
  CharFile* cf = VwBlockToChar(&f.slots);
  for (uint32_t i = 0; i < kBufferSize; ++i) ASSERT_EQ(VwCharGet(cf), 'x');
  EXPECT_EQ(f.reads, 1);
  EXPECT_EQ(VwCharTell(cf), kBufferSize);
  EXPECT_EQ(VwCharGet(cf), 'x');
  EXPECT_EQ(f.reads, 2) << "the 2049th byte comes from a second read";
  VwCharToBlock(cf);
}

TEST_F(CharReader, BlockOpenWrapsTheNewFileAndBlockCloseClosesIt) {
  files.add("D", Bytes{9, 8});
  CharFile* d = VwCharBlockOpen(cf, "dir/D");
  ASSERT_NE(d, failedCharFile());
  EXPECT_EQ(files.nameOf(d->hostFile), "D");
  EXPECT_EQ(VwCharTell(d), 0u);
  EXPECT_EQ(VwCharGet(d), 9);
  EXPECT_EQ(files.serviceFilesOpen(), 1u);
  EXPECT_EQ(VwCharBlockClose(d), 0);
  EXPECT_EQ(files.serviceFilesOpen(), 0u);
  EXPECT_EQ(files.summary(), "open(1,'dir/D')=fail, open(9,'D'), tell, read(2048)=2, close");

  EXPECT_EQ(VwCharBlockOpen(cf, "NONE"), failedCharFile());
  EXPECT_EQ(VwCharBlockOpen(cf, ""), failedCharFile());
  EXPECT_EQ(files.serviceFilesOpen(), 0u);
}

}  // namespace
}  // namespace zuved::testing
