// The floor of any export: reads the data file in 2048-byte reads, as the
// filter's window does, and writes every record's bytes out again through a
// 64 KiB buffer. Nothing is decoded.
//   floor DATAFILE RECORDLENGTH > out
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kRead = 2048;
constexpr size_t kOut = 64 * 1024;

bool writeAll(const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, size);
    if (n < 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATAFILE RECORDLENGTH\n", argv[0]);
    return 1;
  }
  const int fd = ::open(argv[1], O_RDONLY);
  const size_t length = std::strtoul(argv[2], nullptr, 10);
  if (fd < 0 || length == 0 || length > kRead) {
    std::fprintf(stderr, "floor: cannot read %s\n", argv[1]);
    return 1;
  }
  static char in[kRead * 2];
  static char out[kOut];
  size_t have = 0, used = 0;
  for (;;) {
    const ssize_t n = ::read(fd, in + have, kRead);
    if (n < 0) return 1;
    if (n == 0) break;
    have += static_cast<size_t>(n);
    size_t at = 0;
    for (; have - at >= length; at += length) {
      if (used + length > kOut) {
        if (!writeAll(out, used)) return 1;
        used = 0;
      }
      std::memcpy(out + used, in + at, length);
      used += length;
    }
    std::memmove(in, in + at, have - at);
    have -= at;
  }
  if (!writeAll(out, used)) return 1;
  ::close(fd);
  return 0;
}
