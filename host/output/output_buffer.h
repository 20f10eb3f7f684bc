// output_buffer.h - buffered output: values are appended to a buffer of our
// own, which goes out in large writes.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace zuved::output {

class OutputBuffer {
 public:
  static constexpr size_t kCapacity = 1 << 16;
  // The smallest room: what reserve() may be asked for.
  static constexpr size_t kLeastCapacity = 1 << 13;

  // A buffer of `capacity` bytes (at least kLeastCapacity).
  explicit OutputBuffer(size_t capacity = kCapacity);
  virtual ~OutputBuffer() = default;
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void append(std::string_view bytes) {
    if (bytes.size() <= capacity_ - used_) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      appendSlow(bytes);
    }
  }
  void put(char c) {
    if (used_ == capacity_) spill();
    buffer_[used_++] = c;
  }
  // Room for `size` bytes (at most kLeastCapacity) to be written straight
  // into the buffer, so that numbers are formatted in place; commit() then
  // takes the end of what was written.
  char* reserve(size_t size) {
    if (size > capacity_ - used_) spill();
    return buffer_.get() + used_;
  }
  void commit(const char* end) { used_ = static_cast<size_t>(end - buffer_.get()); }
  // Sends everything buffered on, and waits until it has gone; throws
  // WriteError on failure.
  void flush();
  // Bytes appended but not yet sent on.
  size_t buffered() const noexcept { return used_; }

 protected:
  // Sends `size` bytes on: the buffer's own, or a piece of an append larger
  // than the buffer.
  virtual void drain(const char* bytes, size_t size) = 0;
  // Waits until everything drained has gone (flush() ends with it): for an
  // output that sends its bytes on from another thread.
  virtual void settle() {}
  // The buffer's bytes, and its size.
  const char* bufferData() const noexcept { return buffer_.get(); }
  size_t capacity() const noexcept { return capacity_; }
  // Puts `fresh` (of capacity() bytes) in the place of the buffer, whose
  // bytes drain() is sending on, and gives the buffer back: an output that
  // sends them from another thread fills the fresh one meanwhile.
  std::unique_ptr<char[]> exchangeBuffer(std::unique_ptr<char[]> fresh) noexcept {
    std::swap(buffer_, fresh);
    return fresh;
  }

 private:
  // Drains the buffer's bytes, without waiting for them to settle.
  void spill();
  void appendSlow(std::string_view bytes);
  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  size_t used_ = 0;
};

// Writes all `size` bytes to `fd` (a write cut short by a signal is
// continued unless the command is being interrupted); throws WriteError,
// naming `name` when one is given.
void writeAll(int fd, const char* bytes, size_t size, const std::string& name);

// Writes to a file descriptor that it does not own; a failed write throws
// WriteError, naming `name` when one is given.
class FdOutput final : public OutputBuffer {
 public:
  explicit FdOutput(int fd, std::string name = {}) : fd_(fd), name_(std::move(name)) {}
  ~FdOutput() override;

 protected:
  void drain(const char* bytes, size_t size) override;

 private:
  int fd_;
  std::string name_;
};

// Collects everything in a string (tests, small outputs).
class StringOutput final : public OutputBuffer {
 public:
  ~StringOutput() override = default;
  const std::string& text() {
    flush();
    return text_;
  }

 protected:
  void drain(const char* bytes, size_t size) override { text_.append(bytes, size); }

 private:
  std::string text_;
};

}  // namespace zuved::output
