// stderr_lock.cpp - the one lock of everything written on stderr.
#include "stderr_lock.h"

namespace zuved::output {

std::mutex& stderrLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace zuved::output
