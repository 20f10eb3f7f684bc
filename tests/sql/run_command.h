// Runs a program (sqlite3, psql, the PostgreSQL tools) and collects what it
// printed.
#pragma once

#include <string>
#include <vector>

namespace zuved::test {

struct CommandResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// argv[0] is a path or a name looked up in PATH. `stdinPath`, when not
// empty, is the file the program reads as its standard input.
CommandResult runCommand(const std::vector<std::string> &argv, const std::string &stdinPath = "");

}  // namespace zuved::test
