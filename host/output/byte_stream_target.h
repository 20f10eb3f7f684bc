// byte_stream_target.h - where a byte stream of an output goes: a file that
// appears only when committed, or standard output.
#pragma once

#include <memory>
#include <string>

#include "atomic_file.h"
#include "output_buffer.h"

namespace zuved::output {

struct ByteStreamTarget {
  std::unique_ptr<AtomicFile> file;      // null: standard output
  std::unique_ptr<OutputBuffer> stream;  // declared after the file it writes into

  // `path` under a temporary name until committed; empty: standard output.
  // Throws std::system_error when the file cannot be made.
  static ByteStreamTarget open(const std::string& path);
};

}  // namespace zuved::output
