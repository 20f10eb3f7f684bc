// Runs the real zuved binary and collects what it printed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zuved::test {

struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// `env` entries are NAME=VALUE, added to the environment of the run.
// `beforeReadingOutput` runs while nothing reads the command's standard
// output yet, so a command with more to print than a pipe holds waits
// there, part-way through its work.
CliResult runZuved(const std::vector<std::string> &args, const std::vector<std::string> &env = {},
                   const std::function<void()> &beforeReadingOutput = {});

std::string readFile(const std::string &path);

}  // namespace zuved::test
