// Runs the real zuved binary and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace zuved::test {

struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// `env` entries are NAME=VALUE, added to the environment of the run.
CliResult runZuved(const std::vector<std::string> &args, const std::vector<std::string> &env = {});

std::string readFile(const std::string &path);

}  // namespace zuved::test
