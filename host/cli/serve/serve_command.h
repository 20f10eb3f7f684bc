// zuved serve: the databases of folders, shown in a browser and read
// through an HTTP API (API.md), on this machine's loopback address unless
// told otherwise.
#pragma once

#include <string>
#include <vector>

#include "commands.h"

namespace zuved::cli {

struct ServeOptions {
  std::vector<std::string> places;  // folders and definition files; none: "."
  std::string bind = "127.0.0.1";
  int port = 0;  // 0: a free port
  bool openBrowser = false;
};

inline constexpr const char kServeExitCodeHelp[] =
    "Exit codes: 0 stopped by SIGINT, SIGTERM or SIGHUP; 1 usage error; 2 the filter\n"
    "cannot be loaded, or the address cannot be listened on.";

int runServe(const CommonOptions& common, const ServeOptions& options);

}  // namespace zuved::cli
