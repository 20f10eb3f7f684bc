// robustness_databases.cpp - fresh directories for the robustness tests.
#include "robustness_databases.h"

#include <unistd.h>

#include <cstdlib>

namespace zuved::robustness {

std::filesystem::path freshDirectory(const std::string &name) {
  const char *base = std::getenv("TEST_TMPDIR");
  std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") /
                              ("zuved-robustness-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace zuved::robustness
