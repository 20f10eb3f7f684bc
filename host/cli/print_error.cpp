// print_error.cpp - the one way every subcommand reports an error on stderr.
#include <cstdio>
#include <string>

#include "commands.h"

namespace zuved::cli {

void printError(const std::string& message) {
  std::fprintf(stderr, "zuved: %s\n", message.c_str());
}

}  // namespace zuved::cli
