// The data window: the data file's name formed from the definition file's,
// the window's hit test, and what each refill does with the data file.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "fake_file_set.h"
#include "io/char_file.h"
#include "io/data_window.h"

namespace zuved::testing {
namespace {

Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 13 + i / 256 + 1);
  return b;
}

constexpr int32_t kDataSize = 5000;
const std::string kSentinel = "textBuf!";

// A FilterState with the definition file in place, as the open leaves it
// before the data file's name is formed.
class DataWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    files.add("DEF", Bytes(64, 0));
    def = files.openForHost("DEF");
    state = std::make_unique<FilterState>();
    std::memset(static_cast<void*>(state.get()), 0, sizeof *state);
    state->defFile = VwBlockToChar(def);
    // Whatever lies behind fileName must stay as it is.
    std::memcpy(state->textBuf, kSentinel.c_str(), kSentinel.size() + 1);
  }
  void TearDown() override {
    EXPECT_EQ(files.serviceFilesOpen(), 0u) << "the data file is never left open";
    EXPECT_EQ(files.misuseCount(), 0u);
    EXPECT_EQ(std::string(state->textBuf), kSentinel);
    VwCharToBlock(state->defFile);
  }
  void setName(const std::string& name) {
    ASSERT_LT(name.size(), sizeof state->fileName);
    std::memcpy(state->fileName, name.c_str(), name.size() + 1);
  }
  // A data file served under `name`, and fileName already rewritten to it.
  void serveData(const std::string& name = "CUST.dbm") {
    files.add(name, pattern(kDataSize));
    setName(name);
    dataName = name;
  }
  bool windowHolds(int32_t at, int32_t offset, int32_t length) {
    const Bytes& b = files.bytes(dataName);
    return std::memcmp(state->window + at, b.data() + offset, static_cast<size_t>(length)) == 0;
  }
  // Puts a window of `len` true bytes at `pos`, as an earlier refill would.
  void primeWindow(int32_t pos, int16_t len) {
    state->windowLen = 0;  // so that the window is built to begin at pos
    ASSERT_EQ(myget(pos, 1, state.get()), 0);
    ASSERT_EQ(state->windowPos, pos);
    state->windowLen = len;
    files.clearLog();
  }

  FakeFileSet files;
  HostFile* def = nullptr;
  std::unique_ptr<FilterState> state;
  std::string dataName;
};

struct NameCase {
  std::string name;
  std::string present;  // the data file the set holds, or ""
  int32_t result;
  std::string nameAfter;
  std::string calls;
};

const NameCase kNameCases[] = {
    {"CUST.DEF", "CUST.dbm", 0, "CUST.dbm", "open(1,'CUST.dbm'), close"},
    {"CUST.", "CUST.dbm", 0, "CUST.dbm", "open(1,'CUST.dbm'), close"},
    {"X.Y.Z", "X.Y.dbm", 0, "X.Y.dbm", "open(1,'X.Y.dbm'), close"},
    {"cust.dba", "cust.dbm", 0, "cust.dbm", "open(1,'cust.dbm'), close"},
    {"A.LONGEXTENSION", "A.dbm", 0, "A.dbm", "open(1,'A.dbm'), close"},
    // A full stop in a directory counts when none follows it.
    {"OLD.V2/CUST", "OLD.dbm", 0, "OLD.dbm", "open(1,'OLD.dbm'), close"},
    {"dir.d/CUST.DEF", "dir.d/CUST.dbm", 0, "dir.d/CUST.dbm", "open(1,'dir.d/CUST.dbm'), close"},
    // Found beside the definition file by its bare part.
    {"dir/CUST.DEF", "CUST.dbm", 0, "dir/CUST.dbm",
     "open(1,'dir/CUST.dbm')=fail, open(9,'CUST.dbm'), close"},
    // The name is formed, but no such file.
    {"CUST.DEF", "", -1, "CUST.dbm", "open(1,'CUST.dbm')=fail, open(9,'CUST.dbm')=fail"},
    // No full stop after the first character: refused, nothing opened.
    {"CUST", "", -1, "CUST", ""},
    {".X", "", -1, ".X", ""},
    {".", "", -1, ".", ""},
    {"X", "", -1, "X", ""},
    {"", "", -1, "", ""},
};

TEST_F(DataWindow, TheDataFileNameIsFormedFromTheDefinitionFileName) {
  for (const auto& c : kNameCases) {
    SCOPED_TRACE("'" + c.name + "'");
    if (!c.present.empty()) files.add(c.present, Bytes(4, 0));
    files.clearLog();
    setName(c.name);
    state->dataFile = nullptr;

    EXPECT_EQ(myFirstOpen(state.get()), c.result);
    EXPECT_EQ(std::string(state->fileName), c.nameAfter);
    EXPECT_EQ(files.summary(), c.calls);
    EXPECT_EQ(files.serviceFilesOpen(), 0u);
    // A data file that did not open leaves its mark; one that did is gone.
    if (c.calls.empty()) {
      EXPECT_EQ(state->dataFile, nullptr);
    } else {
      EXPECT_EQ(state->dataFile == failedCharFile(), c.result != 0);
    }
    if (!c.present.empty()) files.remove(c.present);
  }
}

TEST_F(DataWindow, ANameThatWouldNotFitIsRefusedWithoutWritingPastTheField) {
  const size_t room = sizeof state->fileName;
  // Full stop at room - 5: "dbm" and the terminator just fit.
  std::string fits(room - 5, 'a');
  fits += ".DEF";
  files.add(fits.substr(0, room - 4) + "dbm", Bytes(4, 0));
  setName(fits);
  EXPECT_EQ(myFirstOpen(state.get()), 0);
  EXPECT_EQ(std::strlen(state->fileName), room - 1);
  EXPECT_EQ(files.count(HostOp::Open), 1u);

  // One further on, the terminator would land past the field.
  std::string tooFar(room - 4, 'a');
  tooFar += ".D";
  setName(tooFar);
  files.clearLog();
  EXPECT_EQ(myFirstOpen(state.get()), -1);
  EXPECT_EQ(std::string(state->fileName), tooFar);
  EXPECT_EQ(files.summary(), "");

  // A name with no terminator inside the field at all.
  std::memset(state->fileName, 'a', room);
  state->fileName[10] = '.';
  EXPECT_EQ(myFirstOpen(state.get()), -1);
  EXPECT_EQ(state->fileName[11], 'a');
  EXPECT_EQ(files.summary(), "");
  state->fileName[0] = '\0';
}

TEST_F(DataWindow, TheFirstRequestRefillsWhateverItsOffset) {
  serveData();
  for (int32_t offset : {0, 1, 100, 4000, 4999}) {
    SCOPED_TRACE(offset);
    state->windowPos = 0;
    state->windowLen = 0;
    files.clearLog();
    EXPECT_EQ(myget(offset, 1, state.get()), 0);
    EXPECT_EQ(files.summary(),
              "open(1,'CUST.dbm'), seek(0," + std::to_string(offset) + "), read(2048)" +
                  (kDataSize - offset < 2048 ? "=" + std::to_string(kDataSize - offset) : "") +
                  ", close");
    EXPECT_EQ(state->windowPos, offset);
    EXPECT_EQ(state->windowLen, std::min<int32_t>(2048, kDataSize - offset));
    EXPECT_TRUE(windowHolds(0, offset, state->windowLen));
  }
}

struct HitCase {
  int32_t offset;
  int16_t length;
  int32_t hitAt;  // the result of a hit, or -1 for a refill
};

// With windowPos 100 and windowLen 500.
const HitCase kHitCases[] = {
    {596, 4, 496},  {597, 4, -1},    {99, 1, -1},   {99, 2, -1},  {100, 500, 0},
    {100, 501, -1}, {300, 100, 200}, {599, 1, 499}, {599, 2, -1}, {600, 1, -1},
    {100, 0, 0},    {600, 0, 500},   {601, 0, 0},   {0, 1, -1},   {1000, 10, -1},
};

TEST_F(DataWindow, TheHitTest) {
  serveData();
  for (const auto& c : kHitCases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " length " << c.length);
    primeWindow(100, 500);
    const int32_t r = myget(c.offset, c.length, state.get());
    if (c.hitAt >= 0) {
      EXPECT_EQ(r, c.hitAt);
      EXPECT_EQ(files.summary(), "") << "a hit costs no host call";
      EXPECT_EQ(state->windowPos, 100);
      EXPECT_EQ(state->windowLen, 500);
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(files.count(HostOp::Open), 1u);
      EXPECT_EQ(files.count(HostOp::Close), 1u);
      EXPECT_EQ(state->windowPos, c.offset) << "the window begins at the request";
    }
    EXPECT_TRUE(windowHolds(r, c.offset, c.length));
  }
}

TEST_F(DataWindow, MoreThanAWindowIsNeverServed) {
  serveData();
  for (int16_t length : {int16_t{2049}, int16_t{4000}, int16_t{32767}}) {
    files.clearLog();
    EXPECT_EQ(myget(0, length, state.get()), -1) << length;
    EXPECT_EQ(files.summary(), "open(1,'CUST.dbm'), seek(0,0), read(2048), close");
    EXPECT_EQ(state->windowLen, 2048);
  }
}

TEST_F(DataWindow, ARangePastTheEndKeepsWhatThereIs) {
  serveData();
  std::memset(state->window, 0xEE, sizeof state->window);
  EXPECT_EQ(myget(4990, 20, state.get()), -1);
  EXPECT_EQ(state->windowPos, 4990);
  EXPECT_EQ(state->windowLen, 10);
  EXPECT_TRUE(windowHolds(0, 4990, 10));
  EXPECT_EQ(state->window[10], 0) << "a 0 byte follows a short fill";
  EXPECT_EQ(files.count(HostOp::Close), 1u);

  // The bytes that are there can still be had.
  files.clearLog();
  EXPECT_EQ(myget(4995, 5, state.get()), 5);
  EXPECT_EQ(files.summary(), "");
}

TEST_F(DataWindow, ARequestAtTheEndFindsNothing) {
  serveData();
  std::memset(state->window, 0xEE, sizeof state->window);
  EXPECT_EQ(myget(kDataSize, 1, state.get()), -1);
  EXPECT_EQ(state->windowPos, kDataSize);
  EXPECT_EQ(state->windowLen, 0);
  EXPECT_EQ(state->window[0], 0);
  EXPECT_EQ(files.summary(), "open(1,'CUST.dbm'), seek(0,5000), read(2048)=0, close");
}

TEST_F(DataWindow, EveryRefillOpensAndClosesTheDataFileOnce) {
  serveData();
  const struct {
    int32_t offset;
    int16_t length;
    bool refill;
  } steps[] = {
      {0, 100, true},    {50, 50, false},   {3000, 100, true}, {100, 10, true},
      {2000, 48, false}, {2100, 100, true}, {4100, 48, false}, {4148, 1, true},
  };
  int refills = 0;
  for (const auto& s : steps) {
    const size_t m = files.mark();
    const int32_t r = myget(s.offset, s.length, state.get());
    ASSERT_GE(r, 0) << s.offset;
    EXPECT_TRUE(windowHolds(r, s.offset, s.length)) << s.offset;
    if (s.refill) {
      ++refills;
      EXPECT_EQ(
          files.summary("", m),
          "open(1,'CUST.dbm'), seek(0," + std::to_string(s.offset) + "), read(2048)" +
              (kDataSize - s.offset < 2048 ? "=" + std::to_string(kDataSize - s.offset) : "") +
              ", close");
    } else {
      EXPECT_EQ(files.summary("", m), "") << s.offset;
    }
    EXPECT_EQ(files.serviceFilesOpen(), 0u);
  }
  EXPECT_EQ(files.count(HostOp::Open), static_cast<size_t>(refills));
  EXPECT_EQ(files.count(HostOp::Close), static_cast<size_t>(refills));
}

TEST_F(DataWindow, ARefillWhoseSeekFailsLeavesTheWindowEmpty) {
  serveData();
  ASSERT_EQ(myget(0, 10, state.get()), 0);
  files.failNth(HostOp::Seek, 1);
  EXPECT_EQ(myget(3000, 10, state.get()), -1);
  EXPECT_EQ(state->windowLen, 0);
  EXPECT_EQ(files.count(HostOp::Close), 2u) << "closed after the failed seek too";

  // The old bytes are not served as if they were those at 3000.
  files.clearLog();
  EXPECT_EQ(myget(3000, 10, state.get()), 0);
  EXPECT_EQ(files.count(HostOp::Open), 1u);
  EXPECT_TRUE(windowHolds(0, 3000, 10));
}

TEST_F(DataWindow, ARefillWhoseReadFailsFindsNothing) {
  serveData();
  files.failNth(HostOp::Read, 1);
  EXPECT_EQ(myget(0, 10, state.get()), -1);
  EXPECT_EQ(state->windowLen, 0);
  EXPECT_EQ(files.summary(), "open(1,'CUST.dbm'), seek(0,0), read(2048)=fail, close");
}

TEST_F(DataWindow, ADataFileThatDoesNotOpenLeavesTheWindowAlone) {
  serveData();
  primeWindow(100, 500);
  files.remove("CUST.dbm");
  EXPECT_EQ(myget(3000, 10, state.get()), -1);
  EXPECT_EQ(state->windowPos, 100);
  EXPECT_EQ(state->windowLen, 500);
  EXPECT_EQ(state->dataFile, failedCharFile());
  EXPECT_EQ(files.count(HostOp::Close), 0u);
  EXPECT_EQ(files.count(HostOp::Open), 2u);
  EXPECT_EQ(myClose(state.get()), 0);  // nothing to close
  EXPECT_EQ(files.count(HostOp::Close), 0u);
}

TEST_F(DataWindow, ANegativeLengthIsRefusedWithoutARefill) {
  serveData();
  EXPECT_EQ(myget(0, -1, state.get()), -1);
  EXPECT_EQ(myget(0, INT16_MIN, state.get()), -1);
  EXPECT_EQ(files.summary(), "");
}

// A request for no bytes needs none: it is served wherever it lies, even
// from a window that holds nothing yet, and the window stays as it was.
TEST_F(DataWindow, AZeroLengthRequestSucceedsWithoutARefill) {
  serveData();
  const struct {
    int32_t windowPos;
    int16_t windowLen;
    int32_t offset;
    int32_t result;
  } cases[] = {
      {0, 0, 0, 0},  // nothing read yet
      {0, 0, 4000, 0},
      {100, 500, 350, 250},  // inside the window: where it would begin
      {100, 500, 600, 500},  // at the end of the valid bytes
      {100, 500, 601, 0},    // just past them
      {100, 500, 99, 0},     // before the window
      {100, 500, kDataSize, 0},
      {100, 500, kDataSize + 70, 0},
      {100, 500, INT32_MAX, 0},
      {100, 500, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    state->windowPos = c.windowPos;
    state->windowLen = c.windowLen;
    files.clearLog();
    EXPECT_EQ(myget(c.offset, 0, state.get()), c.result);
    EXPECT_EQ(files.summary(), "");
    EXPECT_EQ(state->windowPos, c.windowPos);
    EXPECT_EQ(state->windowLen, c.windowLen);
  }
}

TEST_F(DataWindow, ARequestNearTheTopOfTheRangeIsNeverAHit) {
  serveData();
  // A window just below the top; requests whose end runs past INT32_MAX.
  const struct {
    int32_t windowPos;
    int16_t windowLen;
    int32_t offset;
    int16_t length;
  } cases[] = {
      {INT32_MAX - 0x6FF, 0x600, INT32_MAX - 0xF, 0x20},
      {INT32_MAX - 0x7FF, 0x800, INT32_MAX - 1, 0x7FFF},
      {0, 0x800, INT32_MAX, 0x7FFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    state->windowPos = c.windowPos;
    state->windowLen = c.windowLen;
    files.clearLog();
    EXPECT_EQ(myget(c.offset, c.length, state.get()), -1);
    EXPECT_EQ(files.count(HostOp::Open), 1u) << "a refill was attempted";
  }
}

}  // namespace
}  // namespace zuved::testing
