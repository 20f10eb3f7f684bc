// byte_stream_target.cpp - an output's byte stream into its file or onto standard output.
#include "byte_stream_target.h"

#include <unistd.h>

namespace zuved::output {

ByteStreamTarget ByteStreamTarget::open(const std::string& path) {
  ByteStreamTarget target;
  if (path.empty()) {
    target.stream = std::make_unique<FdOutput>(STDOUT_FILENO);
  } else {
    target.file = std::make_unique<AtomicFile>(path);
    target.stream = std::make_unique<FdOutput>(target.file->fd());
  }
  return target;
}

}  // namespace zuved::output
