// Writes the tables the tests of zuved serve read: make_serve_tables DIR
// gives DIR/LIVE.DBA (20000 live records, a deleted one before every
// seventh, so that live offsets and record positions part, the index has
// many blocks and the read that makes it several ranges), DIR/sub/DAMAGED.DBA (its third record
// damaged) and DIR/sub/live.DBA (a name that meets LIVE's in another case) and DIR/sub/LATER.DBA (a
// field class only --lenient reads), each with its data file.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>

#include "zuved/maker/database_builder.h"

namespace {

using zuved::maker::Cell;
using zuved::maker::DatabaseBuilder;

// Record i: NAME "R<i>" (every fifth "Zürich R<i>", cp437), N i, PRICE i/8
// (a half that rounds: 0.125 is 0.13) or NaN for every hundredth, STATUS
// one of three choices, DAY a date.
void writeLive(const std::filesystem::path& dir) {
  DatabaseBuilder db;
  db.text("NAME", 16);
  db.number("N", 4);
  db.floating("PRICE", 8, zuved::maker::kStorageFloat, 12, 2);
  db.choice("STATUS", {"Active", "On hold", "Closed"});
  db.date("DAY");
  const char* statuses[] = {"Active", "On hold", "Closed"};
  for (int i = 0; i < 20000; ++i) {
    if (i % 7 == 6) db.deletedRow({"gone"});
    const std::string name = (i % 5 == 4 ? "Z\x81rich R" : "R") + std::to_string(i);
    const double price =
        i % 100 == 99 ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(i) / 8;
    char day[7];
    std::snprintf(day, sizeof day, "%02d%02d%02d", i % 12 + 1, i % 28 + 1, i % 100);
    db.row({name, static_cast<int64_t>(i), price, statuses[i % 3], std::string(day)});
  }
  db.writeTo(dir, "LIVE.DBA");
}

void writeDamaged(const std::filesystem::path& dir) {
  DatabaseBuilder db;
  db.text("NAME", 8);
  db.choice("COLOR", {"Red", "Green"});
  db.row({"first", "Red"});
  db.row({"second", "Green"});
  db.row({"third", Cell::bytes({9})});  // no such choice: the record fails
  db.row({"fourth", "Red"});
  db.writeTo(dir, "DAMAGED.DBA");
}

void writeSmall(const std::filesystem::path& dir) {
  DatabaseBuilder db;
  db.text("W\x8eRT", 8);  // "WÄRT" in cp437
  db.row({"one"});
  db.row({"two"});
  db.writeTo(dir, "live.DBA");
}

// A field of class 7, which the filter refuses and --lenient reads as 0.
void writeLater(const std::filesystem::path& dir) {
  DatabaseBuilder db;
  db.text("WORD", 8);
  db.text("MORE", 8).fieldClass(7);
  db.row({"later", "file"});
  db.writeTo(dir, "LATER.DBA");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_serve_tables DIR\n");
    return 1;
  }
  try {
    const std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir / "sub");
    writeLive(dir);
    writeDamaged(dir / "sub");
    writeSmall(dir / "sub");
    writeLater(dir / "sub");
  } catch (const std::exception& err) {
    std::fprintf(stderr, "make_serve_tables: %s\n", err.what());
    return 1;
  }
  return 0;
}
