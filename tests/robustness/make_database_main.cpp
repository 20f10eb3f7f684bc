// Writes the robustness tests' every-type database: make_database DIR NAME
// RECORDS. For checks that run the command from a script.
#include <cstdio>
#include <cstdlib>

#include "robustness_databases.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_database DIR NAME RECORDS\n");
    return 1;
  }
  std::filesystem::create_directories(argv[1]);
  zuved::robustness::everyTypeDatabase(std::atoi(argv[3]), 0).writeTo(argv[1], argv[2]);
  return 0;
}
