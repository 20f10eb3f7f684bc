// network_part.cpp - the hand-over to zuved-network, found where it is
// installed beside zuved (the same relative place in the build tree).
#include "network_part.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "commands.h"
#include "exit_codes.h"
#include "zuved/filter_library.h"

#ifndef ZUVED_NETWORK_PART
#define ZUVED_NETWORK_PART "../libexec/zuved/zuved-network"
#endif

namespace zuved::cli {

int runNetworkPart(char** argv) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    printError("cannot find where zuved is installed: " + ec.message());
    return kExitCannotOpen;
  }
  const fs::path part = (self.parent_path() / ZUVED_NETWORK_PART).lexically_normal();
  // The filter zuved would load, which zuved-network, elsewhere, would
  // not find the same way; a filter named by --filter still comes first.
  if (std::getenv("ZUVED_FILTER") == nullptr)
    ::setenv("ZUVED_FILTER", FilterLibrary::locate(std::nullopt).c_str(), 1);
  std::cout.flush();
  std::fflush(nullptr);
  ::execv(part.c_str(), argv);
  printError("cannot start " + part.string() +
             ", which serves and loads into servers: " + std::strerror(errno));
  return kExitCannotOpen;
}

}  // namespace zuved::cli
