// sql_samples.cpp - the databases the SQL tests export.
#include "sql_samples.h"

namespace zuved::test {

using maker::Cell;

maker::DatabaseBuilder awkwardValues() {
  maker::DatabaseBuilder db;
  db.text("Na\"me", 40);
  db.text("semi;colon", 16);
  db.text("back\\slash", 16);
  db.text("K\x81r", 16);  // cp437: K, u with diaeresis, r
  db.text("name", 8);
  db.text("NAME", 8);
  db.number("N", 4);
  db.floating("PRICE", 8, maker::kStorageFloat, 12, 2);
  db.floating("RATE", 4, maker::kStorageFloatAlt, 8, 3);
  db.date("DAY");
  db.time("AT");
  db.row({"it's \"quoted\"; DROP TABLE x; --", "a\tb\nc\rd", "\\N", "\x82t\xE9", "\\.", "x'y", 7,
          12.5, 0.1f, "123199", "235959"});
  db.row({Cell::empty(), Cell::empty(), Cell::empty(), Cell::empty(), Cell::empty(), Cell::empty(),
          Cell::empty(), Cell(), Cell(), Cell::empty(),
          Cell::empty()});  // floats have no empty form: zero bytes
  db.row({"back\\slash\\", "semi;", "\\\\", "'", "--", "/*", -2147483647, -3.14159, -1.5f, "022900",
          "000001"});
  db.endRecord();
  return db;
}

}  // namespace zuved::test
