// byte_stream_target_test.cpp - where an output's bytes go: a file of its own
// in large writes with its writeback started as it grows, or a pipe, a
// terminal or a device as before; whole in the end, or not there at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "byte_stream_target.h"
#include "file_output.h"
#include "output_safety.h"

namespace zuved::output {
namespace {

namespace fs = std::filesystem;

class ByteStreamTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zuved-byte-stream-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }

  fs::path dir_;
};

// Bytes that tell every position apart, in pieces of uneven sizes, some of
// them larger than a write.
std::string patterned(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  return bytes;
}

void appendInPieces(OutputBuffer& out, const std::string& bytes) {
  const size_t pieces[] = {1, 300, 70000, 5, 3 * FileOutput::kWriteSize / 2, 4096, 250000};
  size_t at = 0;
  for (size_t k = 0; at < bytes.size(); ++k) {
    const size_t n = std::min(pieces[k % std::size(pieces)], bytes.size() - at);
    out.append(std::string_view(bytes).substr(at, n));
    at += n;
  }
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ByteStreamTargetTest, FileOfSeveralWritebackWindowsHasItsBytesOnlyOnceCommitted) {
  const fs::path path = dir_ / "out.csv";
  const std::string bytes =
      patterned(2 * FileOutput::kWritebackWindow + FileOutput::kWriteSize + 12345);
  ByteStreamTarget target = ByteStreamTarget::open(path);
  auto* file = dynamic_cast<FileOutput*>(target.stream.get());
  ASSERT_NE(file, nullptr) << "a file of its own is written in large writes";
  appendInPieces(*target.stream, bytes);
  // Nothing stands under the final name before the commit.
  EXPECT_FALSE(fs::exists(path));
  target.stream->flush();
  // Written from a thread of their own, two whole windows went to the disk
  // as the file grew; the rest is the sync's.
  EXPECT_TRUE(file->writesApart());
  EXPECT_EQ(file->written(), bytes.size());
  EXPECT_EQ(file->writebackStarted(), 2 * FileOutput::kWritebackWindow);
  EXPECT_FALSE(fs::exists(path));
  target.file->commit();
  EXPECT_EQ(contents(path), bytes);
  EXPECT_EQ(entries(), std::vector<std::string>{"out.csv"});  // no temporary file left
}

TEST_F(ByteStreamTargetTest, ReplacedFileKeepsItsModeAndGetsTheNewBytes) {
  const fs::path path = dir_ / "out.csv";
  { std::ofstream(path) << "old contents that are longer than the new ones\n"; }
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ByteStreamTarget target = ByteStreamTarget::open(path);
  target.stream->append("new\r\n");
  target.stream->flush();
  // One buffer's worth is written in place: no thread for a small file.
  EXPECT_FALSE(dynamic_cast<FileOutput&>(*target.stream).writesApart());
  target.file->commit();
  EXPECT_EQ(contents(path), "new\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ByteStreamTargetTest, OutputDroppedPartWayLeavesNothing) {
  const fs::path path = dir_ / "out.csv";
  {
    ByteStreamTarget target = ByteStreamTarget::open(path);
    appendInPieces(*target.stream, patterned(FileOutput::kWritebackWindow + 99));
    target.stream->flush();
    // Never committed: the export fell short.
  }
  EXPECT_TRUE(entries().empty());
}

// A file that may not grow past a limit fails in the middle of a window:
// the write failure is told, and no file is left, neither under the final
// name nor the temporary one.
TEST_F(ByteStreamTargetTest, WriteFailurePartWayLeavesNoTarget) {
  const fs::path path = dir_ / "out.csv";
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit limited = before;
  limited.rlim_cur = FileOutput::kWritebackWindow + 3 * FileOutput::kWriteSize / 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool failed = false;
  {
    ByteStreamTarget target = ByteStreamTarget::open(path);
    try {
      appendInPieces(*target.stream, patterned(2 * FileOutput::kWritebackWindow));
      target.stream->flush();
    } catch (const WriteError&) {
      failed = true;
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(entries().empty());
}

// Standard output, a pipe or a device named as the path are written as they
// always were: no file of their own, nothing to sync or rename.
TEST_F(ByteStreamTargetTest, PipesTerminalsAndDevicesKeepThePlainPath) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const std::string& path : {std::string(), fifo.string(), std::string("/dev/null")}) {
    SCOPED_TRACE(path.empty() ? "standard output" : path);
    ByteStreamTarget target = ByteStreamTarget::open(path);
    EXPECT_NE(dynamic_cast<FdOutput*>(target.stream.get()), nullptr);
    EXPECT_EQ(dynamic_cast<FileOutput*>(target.stream.get()), nullptr);
    if (!path.empty()) {
      target.stream->append("row\n");
      target.stream->flush();
      target.file->commit();
    }
  }
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 4);
  EXPECT_EQ(std::string(got), "row\n");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));  // written into, not replaced
}

// No write but the last is smaller than the buffer, whatever the sizes of
// the pieces appended.
class RecordedOutput final : public OutputBuffer {
 public:
  RecordedOutput() : OutputBuffer(kLeastCapacity) {}
  std::vector<size_t> sizes;
  std::string bytes;

 protected:
  void drain(const char* data, size_t size) override {
    sizes.push_back(size);
    bytes.append(data, size);
  }
};

TEST(OutputBufferTest, NoWriteButTheLastIsSmallerThanTheBuffer) {
  RecordedOutput out;
  const std::string bytes = patterned(10 * OutputBuffer::kLeastCapacity + 77);
  appendInPieces(out, bytes);
  out.flush();
  EXPECT_EQ(out.bytes, bytes);
  ASSERT_GE(out.sizes.size(), 2u);
  for (size_t i = 0; i + 1 < out.sizes.size(); ++i)
    EXPECT_GE(out.sizes[i], OutputBuffer::kLeastCapacity) << "write " << i;
}

}  // namespace
}  // namespace zuved::output
