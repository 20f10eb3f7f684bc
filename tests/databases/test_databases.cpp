// test_databases.cpp - the shared test databases.
#include "test_databases.h"

#include <string>
#include <vector>

namespace zuved::test {

using maker::Cell;
using maker::DatabaseBuilder;

// Values in a row are matched to fields by position, so the order of these declarations fixes the
// order of the cells in each row below. A new field needs a value at the same place in the rows
// that reach that far.
DatabaseBuilder allTypes(bool untypedField) {
  DatabaseBuilder db;
  db.text("NAME", 16);
  db.number("QTY", 2);
  db.number("SMALL", 1);
  db.number("BIG", 4);
  db.floating("PRICE", 8, maker::kStorageFloat, 12, 2);
  db.floating("RATE", 4, maker::kStorageFloatAlt, 8, 3);
  db.number("WHOLE", 8);
  db.digits("PHONE", 14, 10, maker::kDigitsPhone);
  db.digits("SSN", 11, 9, maker::kDigitsDashed);
  db.mask("TEL", "000-0000");
  db.digits("PLAIN", 5, 5, maker::kDigitsPlain);
  db.date("DAY");
  db.time("AT");
  db.choice("COLOR", {"Red", "Green", "Blue"});
  if (untypedField) db.field("OTHER", 6, 4, 4);

  // The spaces around Smith are part of the value, so trimming or keeping them shows in the
  // output.
  std::vector<Cell> first = {"  Smith  ", 5,        -1,           100000,      12.5,
                             0.125f,      42.0,     "0123456789", "123456789", "5551234",
                             "12345",     "311299", "235959",     "Green"};
  // Just this row gets a cell for OTHER; the later rows stop one cell short of it.
  if (untypedField) first.push_back(Cell::bytes({1, 2, 3, 4}));
  db.row(first);
  db.deletedRow({"Gone", 1});
  // Empty integers are given as Cell::empty(), but the floating fields get a plain zero and COLOR
  // the number 0 instead of a label.
  db.row(
      {"", Cell::empty(), Cell::empty(), Cell::empty(), 0.0, 0.0f, 0.0, "", "", "", "", "", "", 0});
  // The integers lie one above the lowest value of their size, and the digit strings are shorter
  // than their fields, such as 2 digits for the 10 of PHONE.
  db.row({"Say \"hi\", bye", -32767, -127, -2147483647, -3.14159, -1.5f, 1e6, "98", "1234", "12",
          "123", "010203", "120000", "Blue"});
  db.endRecord();
  return db;
}

DatabaseBuilder everyTypeDatabase(int records, int seed) {
  DatabaseBuilder db;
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
  static const char* const colors[] = {"Red", "Green", "Blue"};
  for (int i = 0; i < records; ++i) {
    // The seed must not be negative, since v % 3 indexes colors, and v must stay below about 2.1
    // million or v * 1001 overflows an int. With seed 1 and i = 3, v is 22, which gives -14978,
    // 22022, 2.75, 5.5, "1000000022", "1000022", "051299", "123059" and "Green".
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
    // Row 0 already matches, so even a database of one record holds a deleted one; the next follow
    // rows 13 and 26.
    if (i % 13 == 0) db.deletedRow({"gone"});
  }
  db.endRecord();
  return db;
}

}  // namespace zuved::test
