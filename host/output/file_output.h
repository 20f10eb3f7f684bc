// file_output.h - the bytes of an output into a regular file that the output
// made for itself (an AtomicFile's temporary file), in large writes. As the
// file grows, the kernel is asked to start writing each full window of it
// back to the disk, so that the writeback runs beside the rest of the work
// and the sync that makes the file durable at its end has little left to
// wait for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "output_buffer.h"

namespace zuved::output {

class FileOutput final : public OutputBuffer {
 public:
  // The buffer, and so the size of every write but the last.
  static constexpr size_t kWriteSize = size_t{1} << 20;
  // How much of the file goes to the disk at a time.
  static constexpr uint64_t kWritebackWindow = uint64_t{8} << 20;

  // Writes into `fd`, which it does not own, from its current offset (the
  // start of a new file); a failed write throws WriteError naming `name`.
  explicit FileOutput(int fd, std::string name = {});
  ~FileOutput() override;

  // Bytes written into the file, and of those the ones whose writeback has
  // been started (whole windows).
  uint64_t written() const noexcept { return written_; }
  uint64_t writebackStarted() const noexcept { return writebackStarted_; }

 protected:
  void drain(const char* bytes, size_t size) override;

 private:
  int fd_;
  std::string name_;
  uint64_t written_ = 0;
  uint64_t writebackStarted_ = 0;
};

}  // namespace zuved::output
