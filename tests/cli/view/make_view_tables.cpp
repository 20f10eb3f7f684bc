// Writes the tables the terminal tests of zuved view look at:
// make_view_tables DIR RECORDS gives DIR/BIG.DBA (RECORDS records) and
// DIR/DAMAGED.DBA (a damaged third record), each with its data file.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "zuved/maker/database_builder.h"

namespace {

using zuved::maker::Cell;
using zuved::maker::DatabaseBuilder;

// Record i: NAME "R<i>", N i, PRICE i/4, CITY one of three (one with a
// comma, one with a letter outside ASCII), DAY, STATUS; a deleted record
// before every thousandth one.
void writeBig(const std::filesystem::path& dir, uint32_t records) {
  DatabaseBuilder db;
  db.text("NAME", 14);
  db.number("N", 4);
  db.floating("PRICE", 8, zuved::maker::kStorageFloat, 12, 2);
  db.text("CITY", 10);
  db.date("DAY");
  db.choice("STATUS", {"Active", "On hold", "Closed"});
  const char* cities[] = {"Z\x81rich", "Paris, FR", "Oslo"};  // cp437
  const char* statuses[] = {"Active", "On hold", "Closed"};
  for (uint32_t i = 0; i < records; ++i) {
    if (i % 1000 == 999) db.deletedRow({"gone"});
    char day[7];
    std::snprintf(day, sizeof day, "%02u%02u%02u", i % 12 + 1, i % 28 + 1, i % 100);
    db.row({"R" + std::to_string(i), static_cast<int64_t>(i), static_cast<double>(i) / 4,
            cities[i % 3], std::string(day), statuses[i % 3]});
  }
  db.endRecord();
  db.writeTo(dir, "BIG.DBA");
}

void writeDamaged(const std::filesystem::path& dir) {
  DatabaseBuilder db;
  db.text("NAME", 8);
  db.choice("COLOR", {"Red", "Green"});
  db.row({"first", "Red"});
  db.row({"second", "Green"});
  db.row({"third", Cell::bytes({9})});  // no such choice: the record fails
  db.row({"fourth", "Red"});
  db.endRecord();
  db.writeTo(dir, "DAMAGED.DBA");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_view_tables DIR RECORDS\n");
    return 1;
  }
  try {
    std::filesystem::create_directories(argv[1]);
    writeBig(argv[1], static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    writeDamaged(argv[1]);
  } catch (const std::exception& err) {
    std::fprintf(stderr, "make_view_tables: %s\n", err.what());
    return 1;
  }
  return 0;
}
