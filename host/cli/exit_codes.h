// The exit codes of the zuved command.
#pragma once

namespace zuved::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitUsage = 1,        // bad options or arguments
  kExitCannotOpen = 2,   // a database, the filter or an output cannot be opened
  kExitDamaged = 3,      // a record failed part-way, or reading stopped short; incomplete
  kExitWriteFailed = 4,  // an output failed while being written (a full disk, a refused text)
};

inline constexpr const char kExitCodeHelp[] =
    "Exit codes: 0 success; 1 usage error; 2 a database (or the filter, or the\n"
    "output) cannot be opened; 3 a damaged record part-way, or reading stopped\n"
    "before the end of the data file: the export is incomplete; 4 an output\n"
    "failed while being written; 129, 130, 141, 143 ended by SIGHUP, SIGINT,\n"
    "SIGPIPE (the reader of a pipe went away, as with | head), SIGTERM.";

}  // namespace zuved::cli
