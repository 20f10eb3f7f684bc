#include "sample_databases.h"

#include <unistd.h>

namespace zuved::test {

using maker::Cell;
using maker::DatabaseBuilder;

DatabaseBuilder allTypes() {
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

  db.row({"  Smith  ", 5, -1, 100000, 12.5, 0.125f, 42.0, "0123456789", "123456789", "5551234",
          "12345", "311299", "235959", "Green"});
  db.deletedRow({"Gone", 1});
  db.row({"", Cell::empty(), Cell::empty(), Cell::empty(), 0.0, 0.0f, 0.0, "", "", "", "", "", "", 0});
  db.row({"Say \"hi\", bye", -32767, -127, -2147483647, -3.14159, -1.5f, 1e6, "98", "1234",
          "12", "123", "010203", "120000", "Blue"});
  db.endRecord();
  return db;
}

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

DatabaseBuilder splitTable(int records, TableEnd end, int at) {
  DatabaseBuilder db;
  db.text("NAME", 10);
  db.number("N", 4);
  db.choice("C", {"one", "two", "three"});
  static const char *const kChoices[] = {"one", "two", "three"};
  for (int i = 0; i < records; ++i) {
    if (i == at && end == TableEnd::EndMarkThenData) db.endRecord();
    if (i % 7 == 3) db.deletedRow({"gone", i});
    if (i % 50 == 20)
      for (int k = 0; k < 6; ++k) db.deletedRow({"run", k});
    if (i == at && end == TableEnd::Damaged)
      db.row({"bad" + std::to_string(i), i, Cell::bytes({9})});
    else
      db.row({"N\"" + std::to_string(i) + ",x", i * 3 - 7, kChoices[i % 3]});
  }
  switch (end) {
    case TableEnd::EndMark:
    case TableEnd::EndMarkThenData:
    case TableEnd::Damaged:
      db.endRecord();
      db.row({"after", 1, "one"});
      break;
    case TableEnd::CutLastRecord:
      db.truncateData(db.dataSize() - db.recordLength() / 2);
      break;
    case TableEnd::DeletedAtEnd:
      for (int k = 0; k < 20; ++k) db.deletedRow({"tail", k});
      break;
  }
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
