// The definition file's layout: a small database byte by byte, masks, shared lists, every byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "damaged_database_builder.h"
#include "zuved/maker/data_file_name.h"
#include "zuved/maker/database_builder.h"

namespace zuved::maker {
namespace {

using zuved::testing::DamagedDatabaseBuilder;

// One field each of text, number, choice and mask, so every table and both kinds of pool text
// appear. The record, layout and file writing tests build on it, and their expected bytes change
// with any field here.
DatabaseBuilder smallDatabase() {
  DatabaseBuilder db;
  db.text("A", 3);
  db.number("N", 2);
  db.choice("C", {"x", "yz"});
  db.mask("M", "0-0");
  return db;
}

// Each table follows its own two-byte length, low byte first. The field table starts at 2 + 32 + 4
// + 2 = 40; its four records of 16 bytes and the next length put the choice table at 106, the
// names at 114 and the text pool at 124.
TEST(DatabaseLayout, SmallDatabaseByteByByte) {
  // clang-format off
  Bytes expected = {
    0x20, 0x00,                                      // L0 = 32
  };
  expected.insert(expected.end(), 32, 0x00);         // first leading block
  const Bytes rest = {
    0x02, 0x00, 0x00, 0x00,                          // L1 = 2, its block
    0x40, 0x00,                                      // L2 = 64, at 38
    // A: text, name at 0, displayLen 3, dataLen 3, dataOffset 1
    0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x03,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // N: number, name at 2, displayLen 6, kind 0, dataLen 2, dataOffset 4
    0x02, 0x00, 0x03, 0x06, 0x00, 0x00, 0x00, 0x02,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // C: choice, name at 4, displayLen 2, entry 0, dataLen 1, dataOffset 6
    0x04, 0x00, 0x08, 0x02, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // M: digits, name at 6, displayLen 3, mask at pool 6, format 127,
    // dataLen 2, dataOffset 7
    0x06, 0x00, 0x02, 0x03, 0x06, 0x00, 0x7F, 0x02,
    0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x06, 0x00,                                      // L3 = 6
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // entry 0: list at 0
    0x08, 0x00,                                      // L4 = 8
    'A', 0, 'N', 0, 'C', 0, 'M', 0,
    0x0A, 0x00,                                      // L5 = 10
    0x02, 'x', 0, 'y', 'z', 0,                       // choice list
    '0', '-', '0', 0,                                // mask
  };
  // clang-format on
  expected.insert(expected.end(), rest.begin(), rest.end());

  const BuiltDatabase out = smallDatabase().build();
  EXPECT_EQ(out.definition, expected);
  EXPECT_EQ(out.layout.fieldTablePos, 40u);
  EXPECT_EQ(out.layout.choiceTablePos, 106u);
  EXPECT_EQ(out.layout.nameTablePos, 114u);
  EXPECT_EQ(out.layout.textPoolPos, 124u);
  // The fields hold 3 + 2 + 1 + 2 = 8 bytes. The record adds its status byte in front and two
  // trailing bytes, which makes 11.
  EXPECT_EQ(out.layout.recordDataLen, 8u);
  EXPECT_EQ(out.layout.recordLength, 11u);
}

// The first row shows -2 as FE FF, "yz" as choice 2 and the mask's digits without the dash. In the
// second, the empty number is 00 80 rather than zero, the other fields are zero bytes, and the
// status 14 is stored as 0E.
TEST(DatabaseLayout, SmallDatabaseRecord) {
  DatabaseBuilder db = smallDatabase();
  db.row({"ab", -2, "yz", "12"});
  db.row({Cell(), Cell::empty(), 0, Cell::empty()}, 14);
  const Bytes expected = {
      0x00, 'a', 'b', 0, 0xFE, 0xFF, 0x02, '1', '2', 0, 0,
      0x0E, 0,   0,   0, 0x00, 0x80, 0x00, 0,   0,   0, 0,
  };
  EXPECT_EQ(db.dataFile(), expected);
}

// A mask offset is split over two field bytes: 300 is 0x012C, so subtype takes 2C and splitLen
// takes 01. The 300 bytes of padding push the mask beyond what one byte can reach.
TEST(DatabaseLayout, MaskOffsetUsesBothBytes) {
  DamagedDatabaseBuilder db;
  db.appendToTextPool(Bytes(300, 0xEE));
  auto field = db.mask("M", "00");
  const FieldRecord rec = field.record();
  EXPECT_EQ(rec.subtype, 0x2C);
  EXPECT_EQ(rec.splitLen, 0x01);
  EXPECT_EQ(rec.maskOffset(), 300);
  const BuiltDatabase out = db.build();
  const size_t at = out.layout.textPoolPos + 300;
  ASSERT_GE(out.definition.size(), at + 3);
  EXPECT_EQ(out.definition[at], '0');
  EXPECT_EQ(out.definition[at + 2], 0);
}

// The mask is pooled once and both fields point to it. Its four characters give the default
// display length, its three digit places the stored length; shortening the display of B leaves
// both the stored length and A alone.
TEST(DatabaseLayout, PooledMaskSharedByTwoFields) {
  DatabaseBuilder db;
  db.choice("C", {"x"});
  const PooledMask shared = db.poolMask("00-0");
  EXPECT_EQ(shared.offset, 3);  // after the list: count, 'x', 0
  EXPECT_EQ(shared.length, 4);
  EXPECT_EQ(shared.digitPlaces, 3);
  db.mask("A", shared);
  db.mask("B", shared).displayLen(2);
  const BuiltDatabase out = db.build();
  for (size_t f : {1u, 2u}) {
    EXPECT_EQ(out.layout.fields[f].format, kDigitsMask) << f;
    EXPECT_EQ(out.layout.fields[f].maskOffset(), 3) << f;
    EXPECT_EQ(out.layout.fields[f].dataLen, 3) << f;
  }
  EXPECT_EQ(out.layout.fields[1].displayLen, 4);
  EXPECT_EQ(out.layout.fields[2].displayLen, 2);
  // One copy of the mask ends the pool.
  EXPECT_EQ(out.layout.lengthWord[5], 3u + 5u);
  const Bytes tail(out.definition.end() - 5, out.definition.end());
  EXPECT_EQ(tail, (Bytes{'0', '0', '-', '0', 0}));
  db.row({Cell(), "123", "12"});
  const Bytes data = db.dataFile();
  // Byte 0 is the status and byte 1 the choice, so A's three digits start at 2 and B's at 5. B's
  // "12" is filled up with a zero byte.
  EXPECT_EQ(Bytes(data.begin() + 2, data.begin() + 8), (Bytes{'1', '2', '3', '1', '2', 0}));
}

// Refused are a mask without a digit place, an empty one, one of 256 characters and one with a
// zero byte inside, which would end the pooled text early. The explicit length 2 is needed to get
// that zero byte into the string.
TEST(DatabaseLayout, MasksThatAreRefused) {
  const std::string tooLong = "0" + std::string(255, '-');
  for (const std::string& bad :
       {std::string("--"), std::string(), tooLong, std::string("0\0", 2)}) {
    DatabaseBuilder db;
    EXPECT_THROW(db.poolMask(bad), BuildError) << bad;
    EXPECT_THROW(db.mask("M", bad), BuildError) << bad;
  }
}

TEST(DatabaseLayout, SharedChoiceListAndListOffsets) {
  DamagedDatabaseBuilder db;
  db.appendToTextPool(std::string_view("pad"));
  const uint8_t list = db.choiceList({"Red", "Green"});
  db.choice("A", list);
  db.choice("B", list);
  db.choice("C", {"One"});
  const BuiltDatabase out = db.build();
  // A and B name entry 0 and C gets entry 1. The display length 5 comes from the longest text,
  // "Green".
  EXPECT_EQ(out.layout.fields[0].format, 0);
  EXPECT_EQ(out.layout.fields[1].format, 0);
  EXPECT_EQ(out.layout.fields[2].format, 1);
  EXPECT_EQ(out.layout.fields[0].displayLen, 5);
  // Entry 1 points past "pad" and the first list (1 + 4 + 6 bytes).
  const size_t entry1 = out.layout.choiceTablePos + 6;
  // Each entry takes six bytes and keeps its list's pool offset in the last two, low byte first.
  EXPECT_EQ(out.definition[entry1 + 4], 3 + 11);
  EXPECT_EQ(out.definition[entry1 + 5], 0);
  EXPECT_EQ(out.definition[out.layout.textPoolPos + 14], 1);  // count byte
}

// Nearly every byte gets a value of its own, so a setter that writes to the wrong place shows up.
// Two-byte values are stored low byte first: 0x2827 appears as 27 28.
TEST(DatabaseLayout, FieldHandleSetsEveryByte) {
  DamagedDatabaseBuilder db;
  db.text("T", 4)
      .nameOffset(0x1234)
      .type(9)
      .displayLen(0x21)
      .subtype(0x22)
      .splitLen(0x23)
      .format(0x24)
      .dataLen(0x25)
      .spare8(0x26)
      .dataOffset(0x2827)
      .spare11(0x29)
      .spare12(0x2A)
      .fieldClass(5)
      .spare14(0x2C2B);
  // A raw record is taken as 16 finished bytes and lands right behind the first field's record.
  db.rawField({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const Bytes def = db.definitionFile();
  const Bytes first(def.begin() + 40, def.begin() + 56);
  EXPECT_EQ(first, (Bytes{0x34, 0x12, 9, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A,
                          5, 0x2B, 0x2C}));
  const Bytes second(def.begin() + 56, def.begin() + 72);
  EXPECT_EQ(second, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  // The raw record's name is not in the name table.
  EXPECT_EQ(db.layout().lengthWord[4], 2u);
}

// Offsets are worked out from the current lengths: widening A to 10 moves B from 5 to 11. An
// offset set by hand stays at 100, and the data length still counts just the field lengths, 10 + 2
// + 2.
TEST(DatabaseLayout, DataOffsetsFollowLaterDataLenChanges) {
  DatabaseBuilder db;
  auto a = db.text("A", 4);
  auto b = db.text("B", 2);
  db.text("C", 2).dataOffset(100);
  a.dataLen(10);
  EXPECT_EQ(b.record().dataOffset, 11);
  EXPECT_EQ(db.layout().fields[2].dataOffset, 100);
  EXPECT_EQ(db.recordDataLen(), 14);
}

// The field data is held at 100 bytes while the field count grows. The record adds two bytes plus
// one for every eight fields begun, so 8 fields give 103, 9 give 104 and 17 give 105.
TEST(DatabaseLayout, RecordLengthFormula) {
  struct Case {
    int fields;
    uint32_t length;  // with dataLen 1 per field plus one of 100 - fields
  };
  for (const Case c : {Case{1, 103}, Case{8, 103}, Case{9, 104}, Case{16, 104}, Case{17, 105}}) {
    DatabaseBuilder db;
    db.text("F0", static_cast<uint8_t>(100 - (c.fields - 1)));
    for (int i = 1; i < c.fields; ++i) db.text("F", 1);
    EXPECT_EQ(db.recordDataLen(), 100);
    EXPECT_EQ(db.recordLength(), c.length) << c.fields << " fields";
  }
}

// The name is cut at its last dot, wherever that is: in "OLD.V2/CUST" it lies in the directory
// part, so the file name is lost as well. A name with no dot, or with nothing before it, is
// refused.
TEST(DatabaseLayout, DataFileNames) {
  EXPECT_EQ(dataFileNameFor("CUST.DBA"), "CUST.dbm");
  EXPECT_EQ(dataFileNameFor("CUST."), "CUST.dbm");
  EXPECT_EQ(dataFileNameFor("X.Y.Z"), "X.Y.dbm");
  EXPECT_EQ(dataFileNameFor("OLD.V2/CUST"), "OLD.dbm");
  for (const char* bad : {"CUST", ".X", "", "."}) {
    EXPECT_THROW(dataFileNameFor(bad), BuildError) << bad;
  }
}

TEST(DatabaseLayout, WritesBothFiles) {
  // The process id keeps runs at the same time out of each other's directory.
  const auto dir =
      std::filesystem::temp_directory_path() / ("zuved_maker_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  DatabaseBuilder db = smallDatabase();
  db.row({"ab", 1, 1, "12"});
  const WrittenFiles files = db.writeTo(dir, "CUST.DBA");
  EXPECT_EQ(files.data.filename(), "CUST.dbm");
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  };
  // The files on disk must match, byte for byte, what the builder returns in memory.
  EXPECT_EQ(slurp(files.definition), db.definitionFile());
  EXPECT_EQ(slurp(files.data), db.dataFile());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zuved::maker
