// The fake HostFile set: what its routines deliver and log; each fault strikes the call it names.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_file_set.h"

namespace zuved::testing {
namespace {

// Byte i is i * 7 modulo 256, so b[37] is 259 - 256 = 3. The pattern repeats only after 256 bytes,
// which lets a test tell from a byte's value where in the file a read began.
Bytes counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7);
  return b;
}

// dest ends up with `wanted` bytes whatever was delivered, zeroes filling the rest, so callers
// must go by `got` and not by dest.size().
int32_t readInto(HostFile* f, Bytes& dest, uint32_t wanted, uint32_t& got) {
  dest.assign(wanted, 0);
  return f->read(f, dest.data(), wanted, &got);
}

// `from` only lends its open routine; the call does not tell the routine which object it came
// through. A failed open may still store an object in `out`, so the status decides what is
// returned.
HostFile* openBy(HostFile* from, uint32_t kind, const void* name, int32_t* status = nullptr) {
  HostFile* out = nullptr;
  const int32_t s = from->open(&out, kind, name, 1);
  if (status) *status = s;
  return s == 0 ? out : nullptr;
}

// The spec starts zeroed and at most size - 1 characters are copied, so bareName stays terminated;
// a longer name is cut. `ref` is kept as a bare pointer and must be live when the spec is used.
RelativeFileSpec relative(HostFile* ref, const char* bare) {
  RelativeFileSpec spec{};
  spec.reference = ref;
  std::strncpy(spec.bareName, bare, sizeof spec.bareName - 1);
  return spec;
}

TEST(FakeFileSet, ReadsThroughAFileAndLogsEachRead) {
  FakeFileSet files;
  files.add("F", counting(5000));
  HostFile* f = files.openForHost("F");
  ASSERT_NE(f, nullptr);
  Bytes all, chunk;
  uint32_t got = 0;
  do {
    ASSERT_EQ(readInto(f, chunk, 2048, got), 0);
    // The chunk is always 2048 bytes long, so only its first `got` bytes belong to the file.
    all.insert(all.end(), chunk.begin(), chunk.begin() + got);
  } while (got > 0);
  EXPECT_EQ(all, counting(5000));
  // 5000 = 2048 + 2048 + 904, and the fourth read gives 0, which ends the loop. The summary shows
  // a delivered count only where it differs from the count asked for.
  EXPECT_EQ(files.summary("F"), "read(2048), read(2048), read(2048)=904, read(2048)=0");
  EXPECT_EQ(files.readSizes("F"), (std::vector<uint32_t>{2048, 2048, 904, 0}));
  EXPECT_EQ(files.count(HostOp::Read), 4u);
}

TEST(FakeFileSet, SeekAndTell) {
  FakeFileSet files;
  files.add("F", counting(5000));
  HostFile* f = files.openForHost("F");
  uint32_t pos = 0;
  EXPECT_EQ(f->seek(f, ZUVED_SEEK_SET, 100), 0);
  EXPECT_EQ(f->tell(f, &pos), 0);
  EXPECT_EQ(pos, 100u);
  // 5000 - 10 = 4990. The -6000 seek below would land at -1000, before the start, and is refused.
  EXPECT_EQ(f->seek(f, ZUVED_SEEK_END, -10), 0);
  EXPECT_EQ(f->tell(f, &pos), 0);
  EXPECT_EQ(pos, 4990u);
  EXPECT_NE(f->seek(f, ZUVED_SEEK_END, -6000), 0);
  EXPECT_NE(f->seek(f, 1, 0), 0);  // the fake knows only origins 0 and 2
  EXPECT_NE(f->seek(f, ZUVED_SEEK_SET, -1), 0);
  EXPECT_EQ(f->tell(f, &pos), 0);
  EXPECT_EQ(pos, 4990u) << "a failed seek must not move the file";
  EXPECT_EQ(f->seek(f, ZUVED_SEEK_SET, 9000), 0);  // past the end is allowed
  Bytes b;
  // Starts at 1 so that the 0 expected below proves the routine stored a count.
  uint32_t got = 1;
  EXPECT_EQ(readInto(f, b, 10, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(files.summary("F"),
            "seek(0,100), tell, seek(2,-10), tell, seek(2,-6000)=fail, "
            "seek(1,0)=fail, seek(0,-1)=fail, tell, seek(0,9000), read(10)=0");
}

TEST(FakeFileSet, OpenServiceByNameThenByBareName) {
  FakeFileSet files;
  files.add("dir/X.DBA", counting(10));
  files.add("X.dbm", counting(20));
  HostFile* def = files.openForHost("dir/X.DBA");

  int32_t status = 0;
  // Lookup is by exact name: the set holds "X.dbm", not "dir/X.dbm", so the path open fails and
  // the relative one succeeds.
  EXPECT_EQ(openBy(def, ZUVED_OPEN_PATH, "dir/X.dbm", &status), nullptr);
  EXPECT_NE(status, 0);
  const RelativeFileSpec spec = relative(def, "X.dbm");
  HostFile* data = openBy(def, ZUVED_OPEN_RELATIVE, &spec);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(files.nameOf(data), "X.dbm");
  // Opening def through openForHost leaves no entry, so the log begins with the failed open.
  EXPECT_EQ(files.summary(), "open(1,'dir/X.dbm')=fail, open(9,'X.dbm')");
  // Opens are filed under the name looked up, so the failed "dir/X.dbm" is not among these.
  const auto opens = files.calls("X.dbm");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].reference, "dir/X.DBA");
  EXPECT_EQ(opens[0].mode, 1u);

  EXPECT_EQ(files.serviceFilesOpen(), 1u);
  EXPECT_EQ(files.unclosedServiceFiles(), std::vector<std::string>{"X.dbm"});
  EXPECT_EQ(files.filesOpen(), 2u);  // the host's definition file too
  data->close(data);
  EXPECT_EQ(files.serviceFilesOpen(), 0u);
  EXPECT_EQ(files.misuseCount(), 0u);
}

TEST(FakeFileSet, MisuseIsCaughtNotObeyed) {
  FakeFileSet files;
  files.add("A", counting(10));
  HostFile* a = files.openForHost("A");

  // What a failed open stored is not a file.
  HostFile* stored = nullptr;
  // Called directly because openBy would hide what a failed open stores.
  ASSERT_NE(a->open(&stored, ZUVED_OPEN_PATH, "missing", 1), 0);
  ASSERT_NE(stored, nullptr);
  uint32_t pos = 0;
  EXPECT_NE(stored->tell(stored, &pos), 0);
  EXPECT_EQ(files.misuseCount(), 1u);

  // A closed file answers nothing.
  HostFile* b = openBy(a, ZUVED_OPEN_PATH, "A");
  ASSERT_NE(b, nullptr);
  b->close(b);
  // Calling through b after its close is possible only because the set keeps closed objects in
  // memory. This seek and the second close raise the misuse count from 1 to 3.
  EXPECT_NE(b->seek(b, ZUVED_SEEK_SET, 0), 0);
  EXPECT_NE(b->close(b), 0);
  EXPECT_EQ(files.misuseCount(), 3u);
  EXPECT_TRUE(files.calls().back().afterClose);

  // A kind 9 name whose reference is no file of ours.
  HostFile stranger{};
  // A zeroed HostFile that the set never made, so the reference cannot be traced to a name.
  const RelativeFileSpec spec = relative(&stranger, "A");
  EXPECT_EQ(openBy(a, ZUVED_OPEN_RELATIVE, &spec), nullptr);
  EXPECT_EQ(files.calls().back().reference, "<stranger>");
  EXPECT_EQ(files.misuseCount(), 4u);
  EXPECT_EQ(openBy(a, 5, "A"), nullptr);  // an unknown kind
  EXPECT_EQ(files.misuseCount(), 5u);
}

TEST(FakeFileSet, FaultsStrikeTheNthMatchingCall) {
  FakeFileSet files;
  files.add("A", counting(100));
  files.add("B", counting(100));
  HostFile* a = files.openForHost("A");
  HostFile* b = files.openForHost("B");
  // Each rule keeps its own count. The first counts only reads of B; the seek and tell rules name
  // no file, so calls on A and B count together.
  files.failNth(HostOp::Read, 2, "B");
  files.failFrom(HostOp::Seek, 2);
  files.failNth(HostOp::Tell, 1);

  Bytes buf;
  uint32_t got = 0;
  EXPECT_EQ(readInto(b, buf, 10, got), 0);  // B read 1
  EXPECT_EQ(readInto(a, buf, 10, got), 0);  // A is not counted
  EXPECT_NE(readInto(b, buf, 10, got), 0);  // B read 2 fails
  EXPECT_EQ(readInto(b, buf, 10, got), 0);  // B read 3
  // The first read of B took bytes 0 to 9 and the failed one left the position at 10, so this read
  // starts with byte 10, whose value is 70.
  EXPECT_EQ(buf[0], counting(100)[10]) << "the failed read must not move";

  // Seek 1 passes; seeks 2 and 3 fail although they are on different files, since failFrom strikes
  // every match from the second on.
  EXPECT_EQ(a->seek(a, 0, 0), 0);
  EXPECT_NE(b->seek(b, 0, 0), 0);
  EXPECT_NE(a->seek(a, 0, 0), 0);
  uint32_t pos = 0;
  // failNth strikes once: the first tell fails and the next one works.
  EXPECT_NE(a->tell(a, &pos), 0);
  EXPECT_EQ(a->tell(a, &pos), 0);

  const auto log = files.calls();
  // The host opens are not logged, so entries 0 to 3 are the four reads, and entry 2 is the failed
  // read of B.
  EXPECT_TRUE(log[2].injected);
  EXPECT_FALSE(log[3].injected);
  files.clearFaults();
  // Without clearFaults this would be the fourth seek and would still fail.
  EXPECT_EQ(b->seek(b, 0, 0), 0);
}

TEST(FakeFileSet, OpenFaultsCountByName) {
  FakeFileSet files;
  files.add("A", counting(1));
  files.add("X.dbm", counting(1));
  HostFile* a = files.openForHost("A");
  files.failNth(HostOp::Open, 2, "X.dbm");
  HostFile* first = openBy(a, ZUVED_OPEN_PATH, "X.dbm");
  // Opening A between the X.dbm opens does not advance the rule, so `second` is the one that
  // fails.
  HostFile* other = openBy(a, ZUVED_OPEN_PATH, "A");
  HostFile* second = openBy(a, ZUVED_OPEN_PATH, "X.dbm");
  HostFile* third = openBy(a, ZUVED_OPEN_PATH, "X.dbm");
  EXPECT_NE(first, nullptr);
  EXPECT_NE(other, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(files.serviceFilesOpen(), 3u);
  for (HostFile* f : {first, other, third}) f->close(f);
  EXPECT_EQ(files.serviceFilesOpen(), 0u);
  // Each opened object is told apart in the log.
  const auto reads = files.calls("X.dbm");
  // Host objects are numbered too: `a` is 1, so the first open through the service is 2.
  EXPECT_EQ(reads.front().instance, 2);
}

TEST(FakeFileSet, ShortReadsAndFailingEnd) {
  FakeFileSet files;
  files.add("F", counting(250));
  files.setReadBehaviour("F", {.maxChunk = 100, .failAtEnd = true});
  HostFile* f = files.openForHost("F");
  Bytes buf;
  uint32_t got = 0;
  EXPECT_EQ(readInto(f, buf, 2048, got), 0);
  EXPECT_EQ(got, 100u);
  EXPECT_EQ(readInto(f, buf, 2048, got), 0);
  EXPECT_EQ(readInto(f, buf, 2048, got), 0);
  EXPECT_EQ(got, 50u);
  // Reads of at most 100 bytes split 250 into 100, 100 and 50. The third covers bytes 200 to 249,
  // so buf[49] is the file's last byte.
  EXPECT_EQ(buf[49], counting(250)[249]);
  // The position is now 250, the end, where failAtEnd turns the usual successful read of 0 bytes
  // into a failure.
  EXPECT_NE(readInto(f, buf, 2048, got), 0);
  EXPECT_EQ(files.summary("F"), "read(2048)=100, read(2048)=100, read(2048)=50, read(2048)=fail");
}

TEST(FakeFileSet, FilesGrowAndShrinkUnderOpenObjects) {
  FakeFileSet files;
  files.add("F", counting(10));
  HostFile* f = files.openForHost("F");
  Bytes buf;
  uint32_t got = 0;
  // After the first read, the file grows by 5 bytes.
  files.setAfterCall([](FakeFileSet& set, const HostCall& c) {
    // The call is already in the log when the hook runs, so the count is 1 during the first read.
    // Without that test the file would grow after every read and the later counts would be wrong.
    if (c.op == HostOp::Read && c.file == "F" && set.count(HostOp::Read) == 1) {
      set.append("F", Bytes{1, 2, 3, 4, 5});
    }
  });
  EXPECT_EQ(readInto(f, buf, 10, got), 0);
  EXPECT_EQ(readInto(f, buf, 10, got), 0);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(buf[4], 5);
  files.truncate("F", 3);
  uint32_t pos = 0;
  EXPECT_EQ(f->tell(f, &pos), 0);
  // 10 + 5 bytes were read, and cutting the file to 3 bytes does not pull the position back. A
  // read from there succeeds with 0 bytes, while a seek from the end uses the new size.
  EXPECT_EQ(pos, 15u);
  EXPECT_EQ(readInto(f, buf, 10, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(f->seek(f, ZUVED_SEEK_END, 0), 0);
  EXPECT_EQ(f->tell(f, &pos), 0);
  EXPECT_EQ(pos, 3u);
}

TEST(FakeFileSet, MarkShowsWhatHappenedSince) {
  FakeFileSet files;
  files.add("F", counting(10));
  HostFile* f = files.openForHost("F");
  uint32_t pos = 0;
  f->tell(f, &pos);
  const size_t mark = files.mark();
  // A mark equal to the log's length selects nothing, hence the empty summary.
  EXPECT_EQ(files.summary("", mark), "");
  f->seek(f, 0, 4);
  EXPECT_EQ(files.summary("", mark), "seek(0,4)");
  files.setLogging(false);
  f->seek(f, 0, 5);
  // Only the first seek was logged; with logging off the second leaves the length as it was.
  EXPECT_EQ(files.mark(), mark + 1);
}

TEST(FakeFileSet, NewestSetServesNameOpens) {
  FakeFileSet outer;
  outer.add("A", counting(1));
  HostFile* a = outer.openForHost("A");
  {
    FakeFileSet inner;
    inner.add("B", counting(1));
    EXPECT_EQ(FakeFileSet::current(), &inner);
    // `a` belongs to outer, yet the open finds B in inner: a path open is served by the current
    // set, not by the set of the object it is called through.
    HostFile* b = openBy(a, ZUVED_OPEN_PATH, "B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(inner.nameOf(b), "B");
    outer.makeCurrent();
    // outer holds no "B", so the same open now fails.
    EXPECT_EQ(openBy(a, ZUVED_OPEN_PATH, "B"), nullptr);
    // A kind 9 open goes to the reference's set whichever is current.
    const RelativeFileSpec spec = relative(inner.openForHost("B"), "B");
    EXPECT_NE(openBy(a, ZUVED_OPEN_RELATIVE, &spec), nullptr);
  }
  // outer was made current inside the block, and destroying inner must leave it so.
  EXPECT_EQ(FakeFileSet::current(), &outer);
}

}  // namespace
}  // namespace zuved::testing
