// sample_databases.cpp - the databases the host tests read.
#include "sample_databases.h"

#include <unistd.h>

#include <algorithm>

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
  // Raw bytes put 9 into a list of two; a text that is not in the list would be refused by the
  // builder.
  db.row({"second", Cell::bytes({9}), "bad"});
  db.row({"third", "Green", "ok"});
  db.endRecord();
  return db;
}

DatabaseBuilder numbered(int records, const std::string& prefix) {
  DatabaseBuilder db;
  db.text("NAME", 12);
  db.number("N", 4);
  for (int i = 0; i < records; ++i) db.row({prefix + std::to_string(i), i});
  db.endRecord();
  return db;
}

testing::DamagedDatabaseBuilder splitTable(int records, TableEnd end, int at) {
  testing::DamagedDatabaseBuilder db;
  db.text("NAME", 10);
  db.number("N", 4);
  db.choice("C", {"one", "two", "three"});
  static const char* const kChoices[] = {"one", "two", "three"};
  for (int i = 0; i < records; ++i) {
    // The end record goes in just before record `at`, so that record and the later ones stand
    // behind it.
    if (i == at && end == TableEnd::EndMarkThenData) db.endRecord();
    // Single deleted rows come before records 3, 10, 17 and so on, runs of six before 20, 70, 120.
    // At 220 both rules apply and seven stand together.
    if (i % 7 == 3) db.deletedRow({"gone", i});
    if (i % 50 == 20)
      for (int k = 0; k < 6; ++k) db.deletedRow({"run", k});
    if (i == at && end == TableEnd::Damaged)
      db.row({"bad" + std::to_string(i), i, Cell::bytes({9})});
    else
      db.row({"N\"" + std::to_string(i) + ",x", i * 3 - 7, kChoices[i % 3]});
  }
  // The row "after" is live but lies behind an end record, so it shows up in the output of a
  // reader that runs past the end.
  switch (end) {
    case TableEnd::EndMark:
    case TableEnd::EndMarkThenData:
    case TableEnd::Damaged:
      db.endRecord();
      db.row({"after", 1, "one"});
      break;
    // The last row written is a live one. With 15 data bytes and three fields a record takes 18
    // bytes, so 9 are cut and the last record keeps its first 9.
    case TableEnd::CutLastRecord: db.truncateData(db.dataSize() - db.recordLength() / 2); break;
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

testing::DamagedDatabaseBuilder refusedFieldClasses(const DatabaseBuilder& sound) {
  testing::DamagedDatabaseBuilder db(sound);
  const uint16_t fields = sound.build().layout.fieldCount;
  for (uint16_t i = 0; i < fields; ++i) {
    // Field 3 gets 131, and field 12 gets 138 because the step stops at 10.
    const uint8_t fieldClass = static_cast<uint8_t>(128 + std::min<int>(i, 10));
    db.patchDefinition(format::fieldRecordPos(i) + format::kFieldClassAt, {&fieldClass, 1});
  }
  return db;
}

std::filesystem::path freshDirectory(const std::string& name) {
  const char* base = std::getenv("TEST_TMPDIR");
  std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") /
                              ("zuved-host-" + std::to_string(::getpid())) / name;
  // Clears what an earlier call with the same name left in this process; the process id in the
  // path keeps test programs running side by side apart.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace zuved::test
