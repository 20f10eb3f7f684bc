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

int runServe(const CommonOptions& common, const ServeOptions& options);

}  // namespace zuved::cli
