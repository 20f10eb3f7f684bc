// robustness_databases.cpp - fresh directories for the robustness tests.
#include "robustness_databases.h"

#include <unistd.h>

#include <cstdlib>

namespace zuved::robustness {

using maker::Cell;

// Thirty records of 70 bytes make 2100 bytes of data. The second record starts at 70, and 70 +
// 2030 is that same 2100, so the record count, text width and offset have to change together.
maker::DatabaseBuilder emptyFieldPastTheWindowDatabase() {
  maker::DatabaseBuilder db;
  db.text("NAME", 67);
  db.floating("EMPTY", 0, maker::kStorageFloat, 8, 2).dataOffset(kEmptyFieldOffset);
  for (int i = 0; i < kEmptyFieldRecords; ++i) db.row({"R" + std::to_string(i), Cell()});
  return db;
}

std::filesystem::path freshDirectory(const std::string& name) {
  const char* base = std::getenv("TEST_TMPDIR");
  std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") /
                              ("zuved-robustness-" + std::to_string(::getpid())) / name;
  // An earlier directory of this name in the same process is emptied too, so each test needs its
  // own name.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace zuved::robustness
