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
  if (used_ == 0) return;
  const size_t size = used_;
  used_ = 0;
  drain(buffer_.get(), size);
}

void OutputBuffer::appendSlow(std::string_view bytes) {
  flush();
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

void FdOutput::drain(const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0) {
      if (errno == EINTR && !interrupts::interrupted()) continue;
      throw WriteError(name_.empty()
                           ? std::string("cannot write the output: ") + std::strerror(errno)
                           : name_ + ": cannot be written: " + std::strerror(errno));
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace zuved::output
