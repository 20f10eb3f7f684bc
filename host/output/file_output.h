// file_output.h - the bytes of an output into a regular file that the output
// made for itself (an AtomicFile's temporary file), in large writes made on a
// thread of their own while the next buffer fills. As the file grows, the
// kernel is asked to start writing each full window of it back to the disk,
// so that the writeback runs beside the rest of the work and the sync that
// makes the file durable at its end has little left to wait for.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "output_buffer.h"

namespace zuved::output {

class FileOutput final : public OutputBuffer {
 public:
  // The buffer, and so the size of every write but the last. There are two
  // of them once the output outgrows one: one filling, one being written.
  static constexpr size_t kWriteSize = size_t{1} << 19;
  // How much of the file goes to the disk at a time.
  static constexpr uint64_t kWritebackWindow = uint64_t{8} << 20;

  // Writes into `fd`, which it does not own, from its current offset (the
  // start of a new file); a failed write throws WriteError naming `name`,
  // from the append or flush that follows it.
  explicit FileOutput(int fd, std::string name = {});
  ~FileOutput() override;

  // After a flush: the bytes written into the file, and of those the ones
  // whose writeback has been started (whole windows).
  uint64_t written() const noexcept { return written_; }
  uint64_t writebackStarted() const noexcept { return writebackStarted_; }
  // Whether the writes went to a thread of their own (the output outgrew
  // one buffer).
  bool writesApart() const noexcept { return writer_.joinable(); }

 protected:
  void drain(const char* bytes, size_t size) override;
  void settle() override;

 private:
  // Writes the bytes and starts the writeback of the windows they fill;
  // on the writing thread, or on this one while that is idle.
  void writeOut(const char* bytes, size_t size);
  void writeLoop();
  // Waits until no buffer is being written; throws the writes' failure.
  void waitIdle(std::unique_lock<std::mutex>& lock);

  int fd_;
  std::string name_;
  uint64_t written_ = 0;
  uint64_t writebackStarted_ = 0;
  bool drainedOnce_ = false;  // the first buffer is written in place

  std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<char[]> apart_;  // being written, or the spare once written
  size_t apartSize_ = 0;
  bool writing_ = false;  // apart_ holds bytes not yet written
  bool stopping_ = false;
  bool failed_ = false;
  std::string failure_;  // what the writing thread's failure said
  std::thread writer_;   // last: started after everything it uses
};

}  // namespace zuved::output
