// What the subcommands of zuved share: the options of every subcommand that
// reads a database, the default of the threads a database is read on, and
// the error line. Each subcommand's own options are in its folder's header.
#pragma once

#include <optional>
#include <string>

namespace zuved::cli {

struct CommonOptions {
  std::optional<std::string> filterPath;  // --filter
  std::string encoding = "cp437";
  bool quiet = false;
  bool lenient = false;  // --lenient: field classes the filter refuses read as 0
};

// Prints "zuved: <message>" on stderr.
void printError(const std::string& message);

// Flushes standard output: kExitOk when everything printed reached it, else
// (a full disk, a closed pipe) an error and kExitWriteFailed, so that a
// listing cut short does not pass for a whole one.
int finishOutput();

}  // namespace zuved::cli
