// Runs a program (sqlite3, psql, the PostgreSQL tools) and collects what it
// printed.
#pragma once

#include <string>
#include <vector>

#include "run_zuved.h"

namespace zuved::test {

using CommandResult = CliResult;

// argv[0] is a path or a name looked up in PATH. `stdinPath`, when not
// empty, is the file the program reads as its standard input.
inline CommandResult runCommand(const std::vector<std::string>& argv,
                                const std::string& stdinPath = "") {
  ProgramOptions options;
  options.stdinPath = stdinPath;
  return runProgram(argv, options);
}

}  // namespace zuved::test
