// file_output.cpp - an output file written in large pieces, its writeback
// started window by window as it grows.
#include "file_output.h"

#include <fcntl.h>

namespace zuved::output {

FileOutput::FileOutput(int fd, std::string name)
    : OutputBuffer(kWriteSize), fd_(fd), name_(std::move(name)) {}

FileOutput::~FileOutput() {
  try {
    flush();
  } catch (...) {
    // A failure here has no one left to tell; callers flush before.
  }
}

void FileOutput::drain(const char* bytes, size_t size) {
  writeAll(fd_, bytes, size, name_);
  written_ += size;
  // Only a start: the call returns once the window's pages are queued, and
  // the sync at the end waits for them and reports any failure of theirs.
  // A kernel or file system that cannot do this leaves it all to the sync.
  while (written_ - writebackStarted_ >= kWritebackWindow) {
    ::sync_file_range(fd_, static_cast<off_t>(writebackStarted_),
                      static_cast<off_t>(kWritebackWindow), SYNC_FILE_RANGE_WRITE);
    writebackStarted_ += kWritebackWindow;
  }
}

}  // namespace zuved::output
