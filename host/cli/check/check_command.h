// zuved check: the truth about one or more databases.
#pragma once

#include <string>
#include <vector>

#include "commands.h"
#include "zuved/code_page.h"

namespace zuved::cli {

struct CheckOptions {
  std::vector<std::string> databases;
  bool json = false;
};

// Exit codes of zuved check beside the common ones (0, 1, 2).
inline constexpr int kExitProblemsFound = 3;

inline constexpr const char kCheckExitCodeHelp[] =
    "Exit codes: 0 every database is sound; 1 usage error; 2 a database (or the\n"
    "filter) cannot be read at all; 3 problems found; 4 the report could not be\n"
    "written (a full disk, a closed pipe); 129, 130, 143 ended by SIGHUP, SIGINT,\n"
    "SIGTERM.";

int runCheck(const CommonOptions& common, const CheckOptions& options);

// The lines zuved info adds: record length, record counts, code-page hint.
void printInfoRecords(const std::string& database, const CodePage& names);

}  // namespace zuved::cli
