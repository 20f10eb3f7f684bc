// output_buffer.cpp - an output buffer of our own that goes out in large writes.
#include "output_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "output_safety.h"

namespace zuved::output {

OutputBuffer::OutputBuffer(size_t capacity)
    : buffer_(new char[std::max(capacity, kLeastCapacity)]),
      capacity_(std::max(capacity, kLeastCapacity)) {}

void OutputBuffer::flush() {
  spill();
  settle();
}

void OutputBuffer::spill() {
  if (used_ == 0) return;
  const size_t size = used_;
  used_ = 0;
  drain(buffer_.get(), size);
}

void OutputBuffer::appendSlow(std::string_view bytes) {
  // The buffer filled first, so that every write but the last is of its
  // whole size.
  const size_t room = capacity_ - used_;
  std::memcpy(buffer_.get() + used_, bytes.data(), room);
  used_ = capacity_;
  bytes.remove_prefix(room);
  spill();
  if (bytes.size() >= capacity_) {
    drain(bytes.data(), bytes.size());
    return;
  }
  std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  used_ = bytes.size();
}

FdOutput::~FdOutput() {
  try {
    flush();
  } catch (...) {
    // A failure here has no one left to tell; callers flush before.
  }
}

void FdOutput::drain(const char* bytes, size_t size) { writeAll(fd_, bytes, size, name_); }

void writeAll(int fd, const char* bytes, size_t size, const std::string& name) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR && !interrupts::interrupted()) continue;
      throw WriteError(name.empty()
                           ? std::string("cannot write the output: ") + std::strerror(errno)
                           : name + ": cannot be written: " + std::strerror(errno));
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace zuved::output
