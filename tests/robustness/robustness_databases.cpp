#include "robustness_databases.h"

#include <unistd.h>

#include <cstdlib>

namespace zuved::robustness {

using maker::Cell;

maker::DatabaseBuilder everyTypeDatabase(int records, int seed) {
  maker::DatabaseBuilder db;
  db.text("NAME", 16);
  db.number("QTY", 2);
  db.number("BIG", 4);
  db.floating("PRICE", 8, maker::kStorageFloat, 12, 2);
  db.floating("RATE", 4, maker::kStorageFloatAlt, 8, 3);
  db.digits("PHONE", 14, 10, maker::kDigitsPhone);
  db.mask("TEL", "000-0000");
  db.date("DAY");
  db.time("AT");
  db.choice("COLOR", {"Red", "Green", "Blue"});
  static const char *const colors[] = {"Red", "Green", "Blue"};
  for (int i = 0; i < records; ++i) {
    const int v = i * 7 + seed;
    std::vector<Cell> row = {"N" + std::to_string(seed) + "_" + std::to_string(i),
                             v % 30000 - 15000,
                             v * 1001,
                             v / 8.0,
                             static_cast<float>(v) / 4.0f,
                             std::to_string(1000000000 + v),
                             std::to_string(1000000 + v % 9000000),
                             "0" + std::to_string(1 + v % 9) + "1299",
                             "1" + std::to_string(v % 10) + "3059",
                             colors[v % 3]};
    if (i % 11 == 5) row[1] = Cell::empty();  // empty integers come back as null
    db.row(row);
    if (i % 13 == 0) db.deletedRow({"gone"});
  }
  db.endRecord();
  return db;
}

maker::DatabaseBuilder emptyFieldPastTheWindowDatabase() {
  maker::DatabaseBuilder db;
  db.text("NAME", 67);
  db.floating("EMPTY", 0, maker::kStorageFloat, 8, 2).dataOffset(kEmptyFieldOffset);
  for (int i = 0; i < kEmptyFieldRecords; ++i) db.row({"R" + std::to_string(i), Cell()});
  return db;
}

std::filesystem::path freshDirectory(const std::string &name) {
  const char *base = std::getenv("TEST_TMPDIR");
  std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") /
                              ("zuved-robustness-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace zuved::robustness
