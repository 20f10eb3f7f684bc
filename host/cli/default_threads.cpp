// default_threads.cpp - the threads a database is read on unless told: the
// export's --threads and the Python package's threads.
#include <sched.h>

#include <algorithm>
#include <thread>

#include "commands.h"

namespace zuved::cli {

unsigned defaultThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  unsigned cores = 0;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<unsigned>(CPU_COUNT(&set));
  if (cores == 0) cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, kMaxDefaultThreads);
}

}  // namespace zuved::cli
