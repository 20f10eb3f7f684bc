// sample_databases.cpp - the databases the host tests read.
#include "sample_databases.h"

#include <unistd.h>

namespace zuved::test {

using maker::Cell;
using maker::DatabaseBuilder;

DatabaseBuilder codePageText() {
  DatabaseBuilder db;
  db.text("WORD", 8);
  db.row({"plain"});
  db.row({std::string("s\x9B") + "l"});
  db.endRecord();
  return db;
}

DatabaseBuilder damagedSecondRecord() {
  DatabaseBuilder db;
  db.text("NAME", 8);
  db.choice("COLOR", {"Red", "Green"});
  db.text("NOTE", 4);
  db.row({"first", "Red", "ok"});
  db.row({"second", Cell::bytes({9}), "bad"});
  db.row({"third", "Green", "ok"});
  db.endRecord();
  return db;
}

DatabaseBuilder numbered(int records, const std::string &prefix) {
  DatabaseBuilder db;
  db.text("NAME", 12);
  db.number("N", 4);
  for (int i = 0; i < records; ++i) db.row({prefix + std::to_string(i), i});
  db.endRecord();
  return db;
}

DatabaseBuilder refusedFieldType() {
  DatabaseBuilder db;
  db.text("NAME", 12);
  db.number("N", 4).type(9);
  db.row({"x", Cell::bytes({1, 0, 0, 0})});
  db.endRecord();
  return db;
}

std::filesystem::path freshDirectory(const std::string &name) {
  const char *base = std::getenv("TEST_TMPDIR");
  std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") /
                              ("zuved-host-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace zuved::test
