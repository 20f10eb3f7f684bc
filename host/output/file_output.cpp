// file_output.cpp - an output file written in large pieces on a thread of its
// own, its writeback started window by window as it grows.
#include "file_output.h"

#include <fcntl.h>

#include "output_safety.h"
#include "signal_free_thread.h"

namespace zuved::output {

FileOutput::FileOutput(int fd, std::string name)
    : OutputBuffer(kWriteSize), fd_(fd), name_(std::move(name)) {}

FileOutput::~FileOutput() {
  try {
    flush();
  } catch (...) {
    // A failure here has no one left to tell; callers flush before.
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void FileOutput::writeOut(const char* bytes, size_t size) {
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

void FileOutput::waitIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !writing_; });
  if (failed_) throw WriteError(failure_);
}

void FileOutput::drain(const char* bytes, size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  waitIdle(lock);
  // The first buffer, an output that may never fill a second, and a piece
  // larger than the buffer (the caller's bytes, good only for this call)
  // are written here, once whatever went before them is written.
  if (!drainedOnce_ || bytes != bufferData()) {
    drainedOnce_ = true;
    lock.unlock();
    writeOut(bytes, size);
    return;
  }
  if (!writer_.joinable()) {
    try {
      apart_.reset(new char[capacity()]);
      writer_ = startSignalFreeThread([this] { writeLoop(); });
    } catch (...) {
      // No room or no thread for it: every write is made here.
      apart_.reset();
      lock.unlock();
      writeOut(bytes, size);
      return;
    }
  }
  // The full buffer goes to the writing thread; the spare one fills.
  apart_ = exchangeBuffer(std::move(apart_));
  apartSize_ = size;
  writing_ = true;
  lock.unlock();
  changed_.notify_all();
}

void FileOutput::settle() {
  std::unique_lock<std::mutex> lock(mutex_);
  waitIdle(lock);
}

void FileOutput::writeLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return writing_ || stopping_; });
    if (!writing_) return;
    const char* bytes = apart_.get();
    const size_t size = apartSize_;
    const bool skip = failed_;  // after a failure nothing more is written
    lock.unlock();
    std::string failure;
    bool failed = false;
    if (!skip) {
      try {
        writeOut(bytes, size);
      } catch (const std::exception& err) {
        failed = true;
        failure = err.what();
      } catch (...) {
        failed = true;
      }
    }
    lock.lock();
    if (failed && !failed_) {
      failed_ = true;
      failure_ = failure.empty() ? "cannot write the output" : failure;
    }
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace zuved::output
