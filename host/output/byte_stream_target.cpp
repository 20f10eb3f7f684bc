// byte_stream_target.cpp - an output's byte stream into its file or onto standard output.
#include "byte_stream_target.h"

#include <unistd.h>

#include "file_output.h"

namespace zuved::output {

ByteStreamTarget ByteStreamTarget::open(const std::string& path) {
  ByteStreamTarget target;
  if (path.empty()) {
    target.stream = std::make_unique<FdOutput>(STDOUT_FILENO);
  } else {
    target.file = std::make_unique<AtomicFile>(path);
    // A file of its own goes out in large writes, durable as it grows; a
    // device or a pipe named as the path is written as standard output is.
    if (target.file->direct())
      target.stream = std::make_unique<FdOutput>(target.file->fd());
    else
      target.stream = std::make_unique<FileOutput>(target.file->fd());
  }
  return target;
}

}  // namespace zuved::output
