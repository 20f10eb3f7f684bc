// print_error.cpp - the one way every subcommand reports an error on stderr,
// and a failed write to standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "commands.h"
#include "exit_codes.h"
#include "stderr_lock.h"

namespace zuved::cli {

using output::stderrLock;

void printError(const std::string& message) {
  const std::lock_guard hold(stderrLock());
  std::fprintf(stderr, "zuved: %s\n", message.c_str());
}

int finishOutput() {
  errno = 0;
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!failed) return kExitOk;
  printError(std::string("cannot write the output: ") + std::strerror(errno != 0 ? errno : EIO));
  return kExitWriteFailed;
}

}  // namespace zuved::cli
