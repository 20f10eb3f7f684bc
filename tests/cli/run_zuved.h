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

struct ProgramOptions {
  std::vector<std::string> env;  // NAME=VALUE, added to the environment
  std::string stdinPath;         // the program's standard input; empty: /dev/null
  // Runs while nothing reads the program's standard output yet, so a
  // program with more to print than a pipe holds waits there, part-way
  // through its work.
  std::function<void()> beforeReadingOutput;
};

// Runs a program (argv[0] a path, or a name looked up in PATH) and collects
// what it printed.
CliResult runProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// `env` entries are NAME=VALUE, added to the environment of the run.
// `beforeReadingOutput` as for runProgram.
CliResult runZuved(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                   const std::function<void()>& beforeReadingOutput = {});

std::string readFile(const std::string& path);

// A program started in the background, its standard output and error going
// to files, so that a test can signal it part-way.
struct Background {
  int pid = -1;
};
Background startProgram(const std::vector<std::string>& argv, const std::string& stdoutPath,
                        const std::string& stderrPath);
// Whether it has ended (it is not reaped: waitForExit still answers).
bool hasEnded(const Background& program);
// Stops it with SIGSTOP; true once it is stopped, false if it ended first.
bool stopProgram(const Background& program);
// Waits for it; the exit code, or -1 when a signal ended it.
int waitForExit(const Background& program);
// Waits until `ready` holds (polling), for at most `seconds`; false if not.
bool waitUntil(const std::function<bool()>& ready, double seconds = 20);

}  // namespace zuved::test
