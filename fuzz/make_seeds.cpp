// Writes the seed corpus of the fuzz targets: small databases made with the
// database encoder and the damage kit, each joined into one fuzz input
// (fuzz_input.h). Together they reach every field type and digit format,
// both float widths, masks and choices, deleted and end records, damaged
// records and refused headers.
//
//   make_seeds DIR      writes DIR/<name>.<format>.seed, eight files per database
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "damaged_database_builder.h"
#include "fuzz_input.h"
#include "test_databases.h"

namespace {

using zuved::maker::Cell;
using zuved::testing::DamagedDatabaseBuilder;
namespace maker = zuved::maker;

struct Seed {
  const char* name;
  std::function<DamagedDatabaseBuilder()> make;
  uint8_t goOn = 15;
  uint8_t flags = 0;
  uint32_t position = 0;
};

// Every type, and a field of type 6 that has no formatter.
DamagedDatabaseBuilder everyType() { return DamagedDatabaseBuilder(zuved::test::allTypes(true)); }

DamagedDatabaseBuilder statusBytes() {
  DamagedDatabaseBuilder db;
  db.text("T", 4);
  db.number("N", 4);
  db.row({"a", 1}, 0);
  db.row({"b", 2}, 14);
  db.deletedRow({"c", 3}, 1);
  db.deletedRow({"d", 4}, 15);
  db.row({"e", 5}, 2);
  db.endRecord(255);
  db.row({"aft", 6});
  return db;
}

DamagedDatabaseBuilder masksAndChoices() {
  DamagedDatabaseBuilder db;
  db.mask("M1", "(000) 000-0000");
  db.mask("M2", "0");
  db.mask("M3", "AB-00/00:0");
  const uint8_t shared = db.choiceList({"One", "Two", "Three", "Four"});
  db.choice("C1", shared);
  db.choice("C2", shared);
  db.choice("C3", {"", "empty first"});
  db.row({"1234567890", "7", "12345", "Two", 4, "empty first"});
  db.row({"", "", "", 0, 0, 0});
  db.row({"99", "1", "1", 1, 3, 1});
  db.row({"x", Cell::bytes({'9'}), "", Cell::bytes({200}), 0, 2});  // past the list
  db.endRecord();
  return db;
}

DamagedDatabaseBuilder numbersAtEdges() {
  DamagedDatabaseBuilder db;
  db.number("I1", 1);
  db.number("I2", 2);
  db.number("I4", 4);
  db.number("D8", 8);
  db.floating("F8", 8, maker::kStorageFloat, 14, 4);
  db.floating("F4", 4, maker::kStorageFloat, 6, 0);
  db.number("KIND5", 4, 5);  // a storage kind without a form
  db.row({127, 32767, 2147483647, -0.0, 1e300, 3.4e38f, Cell::bytes({7, 0, 0, 0})});
  db.row({Cell::empty(), Cell::empty(), Cell::empty(), Cell(), Cell(), Cell()});
  db.row({-127, -32767, -2147483647, 1.0, -1e-300, -1e-30f});
  db.endRecord();
  return db;
}

DamagedDatabaseBuilder oddIntegerWidth() {
  DamagedDatabaseBuilder db;
  db.text("T", 2);
  db.number("ODD", 3);  // an integer width without a value kind: fails
  db.row({"a", Cell::bytes({1, 2, 3})});
  db.endRecord();
  return db;
}

DamagedDatabaseBuilder datesAndTimes() {
  DamagedDatabaseBuilder db;
  db.date("D");
  db.time("T");
  db.date("SHORT").dataLen(4);
  db.text("LONG", 255);
  db.row({"010100", "000000", Cell::bytes({'1', '2', '3', '4'}), std::string(255, 'x')});
  db.row({"", "", "", " "});
  db.row({"991231", "235959", "", "\xff\xfe"});
  db.endRecord();
  return db;
}

DamagedDatabaseBuilder manyFields() {
  DamagedDatabaseBuilder db;
  for (int i = 0; i < 20; ++i) db.text("F" + std::to_string(i), static_cast<uint8_t>(1 + i % 5));
  std::vector<Cell> row;
  for (int i = 0; i < 20; ++i) row.emplace_back(std::string(1 + i % 5, static_cast<char>('a' + i)));
  db.row(row);
  db.row(row, 4);
  db.deletedRow(row);
  db.deletedRow(row);
  return db;  // no end record: the data file just ends
}

DamagedDatabaseBuilder cutShort() {
  DamagedDatabaseBuilder db = manyFields();
  db.truncateData(db.dataSize() - 3);
  return db;
}

DamagedDatabaseBuilder oddTypes() {
  DamagedDatabaseBuilder db;
  db.field("Z0", 0, 3, 3);
  db.field("Z7", 7, 3, 3).fieldClass(4);
  db.digits("UNKNOWNFMT", 6, 6, 9);
  db.text("EMPTY", 0);
  db.row({"abc", "def", "123456", ""});
  db.endRecord();
  return db;
}

DamagedDatabaseBuilder refusedType() {
  DamagedDatabaseBuilder db;
  db.text("T", 4);
  db.number("N", 4).type(9);
  db.row({"x", Cell::bytes({1, 0, 0, 0})});
  return db;
}

DamagedDatabaseBuilder oddHeader() {
  DamagedDatabaseBuilder db;
  db.text("T", 4);
  db.leadingBlock(0, maker::Bytes(20, 0xEE));  // L0 + L1 is not 34
  db.lengthWord(2, 40);                        // not a multiple of 16
  db.row({"x"});
  return db;
}

DamagedDatabaseBuilder cutDefinition() {
  DamagedDatabaseBuilder db = everyType();
  db.truncateDefinition(70);
  return db;
}

DamagedDatabaseBuilder longRecords() {
  DamagedDatabaseBuilder db;
  for (int i = 0; i < 9; ++i) db.text("W" + std::to_string(i), 250);
  db.row({"a"});
  db.endRecord();
  return db;  // records longer than the window: none can be read
}

DamagedDatabaseBuilder fieldsOutsideRecord() {
  DamagedDatabaseBuilder db;
  db.text("T", 4);
  db.number("FAR", 4);
  db.digits("NEAR", 8, 8);
  db.row({"x", 1, "12345678"});
  db.row({"y", 2, "1"});
  // dataOffset of the second and third field records, past the record.
  const uint8_t far[] = {0xA0, 0x0F};
  const uint8_t near[] = {0xFF, 0xFF};
  db.patchDefinition(40 + 16 * 1 + 9, far);
  db.patchDefinition(40 + 16 * 2 + 9, near);
  return db;
}

DamagedDatabaseBuilder bigData() {
  DamagedDatabaseBuilder db;
  db.text("NAME", 40);
  db.number("N", 4);
  for (int i = 0; i < 120; ++i) db.row({"record " + std::to_string(i), i}, i % 7 == 3 ? 1 : 0);
  db.endRecord();
  return db;  // crosses the 2048-byte window several times
}

// Names, choice lists and masks that point outside their tables, fields
// that overlap, a refused field class: what the check looks for.
DamagedDatabaseBuilder damagedTables() {
  DamagedDatabaseBuilder db;
  db.text("SAME", 6);
  db.text("SAME", 6).dataOffset(3);
  db.choice("C", db.choiceEntry(DamagedDatabaseBuilder::choiceEntryFor(0x7F00)));
  db.mask("M", "000-00").maskOffset(900);
  db.number("N", 2).nameOffset(700).fieldClass(5);
  db.row({"abc", "def"});
  return db;
}

DamagedDatabaseBuilder liveAfterEndMark() {
  DamagedDatabaseBuilder db;
  db.text("NAME", 10);
  db.row(
      {"Sm\x9Brrebr\x9B"
       "d"});
  db.endRecord(200);
  db.row({"after"});
  db.rawRecord(std::vector<uint8_t>{0, 'x'});
  return db;
}

const std::vector<Seed>& seeds() {
  static const std::vector<Seed> all = {
      {"every_type", everyType},
      {"every_type_stop_early", everyType, 0, 0, 0},
      {"every_type_no_section", everyType, 15, 1, 0},
      {"status_bytes", statusBytes, 3, 0, 15},
      {"masks_and_choices", masksAndChoices},
      {"numbers_at_edges", numbersAtEdges},
      {"odd_integer_width", oddIntegerWidth},
      {"dates_and_times", datesAndTimes, 15, 0, 1},
      {"many_fields", manyFields, 1, 0, 27},
      {"cut_short", cutShort},
      {"odd_types", oddTypes},
      {"refused_type", refusedType},
      {"odd_header", oddHeader},
      {"cut_definition", cutDefinition},
      {"long_records", longRecords},
      {"fields_outside_record", fieldsOutsideRecord},
      {"big_data", bigData, 15, 0, 2100},
      {"big_data_no_replay", bigData, 2, 2, 0},
      {"damaged_tables", damagedTables},
      {"live_after_end_mark", liveAfterEndMark},
      {"live_after_end_mark_no_data", liveAfterEndMark, 0, 0x10, 0},
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 1;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  try {
    for (const Seed& seed : seeds()) {
      const zuved::maker::BuiltDatabase db = seed.make().build();
      // Once for each output format the host target can choose (bits 5-7
      // of the flags), so that every format starts from every database.
      for (unsigned format = 0; format < 8; ++format) {
        const auto flags = static_cast<uint8_t>((seed.flags & 0x1F) | format << 5);
        const std::vector<uint8_t> input =
            zuved::fuzz::joinInput(db.definition, db.data, seed.goOn, flags, seed.position);
        const std::string name = std::string(seed.name) + "." + std::to_string(format) + ".seed";
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(input.data()),
                  static_cast<std::streamsize>(input.size()));
        if (!out) {
          std::fprintf(stderr, "make_seeds: cannot write %s\n", name.c_str());
          return 1;
        }
      }
    }
    // An empty input and a header alone: both files empty.
    std::ofstream(dir / "empty.seed", std::ios::binary).close();
    std::ofstream(dir / "header_only.seed", std::ios::binary).write("\0\0\0\0\0\0\0\0", 8);
  } catch (const std::exception& err) {
    std::fprintf(stderr, "make_seeds: %s\n", err.what());
    return 1;
  }
  return 0;
}
