// Stored forms of values: integers with their empty patterns, IEEE numbers
// in file order, choice numbers, and the refusals the make command reports.
#include <gtest/gtest.h>

#include "damaged_database_builder.h"
#include "zuved/maker/database_builder.h"
#include "zuved/maker/number_encoding.h"

namespace zuved::maker {
namespace {

using zuved::testing::DamagedDatabaseBuilder;

// The first field's bytes in a new record holding `cell`.
Bytes fieldBytes(DatabaseBuilder& db, const Cell& cell) {
  const uint32_t at = db.row({cell});
  const Bytes data = db.dataFile();
  const FieldRecord rec = db.layout().fields[0];
  const auto begin = data.begin() + at + rec.dataOffset;
  return Bytes(begin, begin + rec.dataLen);
}

struct NumberCase {
  uint8_t dataLen;
  uint8_t storageKind;
  Cell value;
  Bytes stored;
};

TEST(RecordEncoding, Numbers) {
  const NumberCase cases[] = {
      {1, 0, 127, {0x7F}},
      {1, 0, -1, {0xFF}},
      {1, 0, -127, {0x81}},
      {1, 0, Cell::empty(), {0x80}},
      {2, 0, 258, {0x02, 0x01}},
      {2, 0, -256, {0x00, 0xFF}},
      {2, 0, Cell::empty(), {0x00, 0x80}},
      {4, 0, 1, {0x01, 0x00, 0x00, 0x00}},
      {4, 0, -1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {4, 0, Cell::empty(), {0x00, 0x00, 0x00, 0x80}},
      {8, 0, 1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {8, 1, -2.5, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}},
      {8, 2, 3, {0, 0, 0, 0, 0, 0, 0x08, 0x40}},
      {4, 1, 1.0f, {0x00, 0x00, 0x80, 0x3F}},
      {4, 2, 1.0, {0x00, 0x00, 0x80, 0x3F}},
      {3, 5, Cell::bytes({1, 2}), {1, 2, 0}},
  };
  for (const auto& c : cases) {
    DatabaseBuilder db;
    db.number("N", c.dataLen, c.storageKind);
    EXPECT_EQ(fieldBytes(db, c.value), c.stored)
        << "dataLen " << int(c.dataLen) << " kind " << int(c.storageKind);
  }
}

TEST(RecordEncoding, NumbersThatDoNotFit) {
  struct Bad {
    uint8_t dataLen;
    uint8_t storageKind;
    Cell value;
  };
  const Bad cases[] = {
      {1, 0, -128},  // the empty pattern is no number
      {1, 0, 128},
      {2, 0, -32768},
      {4, 0, int64_t{1} << 31},
      {2, 0, 1.5},            // no fraction in an integer field
      {3, 0, 1},              // no integer of 3 bytes
      {8, 1, Cell::empty()},  // floats have no empty form
      {2, 1, 1.0},            // a float needs 4 bytes
      {2, 1, 1.0f},           // whether given as a double or a float
      {4, 0, "12"},
      {4, 5, 1},  // kinds above 2 take raw bytes only
  };
  for (const auto& c : cases) {
    DatabaseBuilder db;
    db.number("N", c.dataLen, c.storageKind);
    EXPECT_THROW(db.row({c.value}), BuildError)
        << "dataLen " << int(c.dataLen) << " kind " << int(c.storageKind);
    EXPECT_EQ(db.dataSize(), 0u) << "a refused row must leave no bytes";
  }
}

TEST(RecordEncoding, IntegerRoundTrip) {
  for (unsigned width : {1u, 2u, 4u}) {
    for (int64_t v : {integerMin(width), int64_t{-1}, int64_t{0}, integerMax(width)}) {
      Bytes b(width);
      encodeInteger(v, b);
      EXPECT_EQ(decodeInteger(b), v) << width;
    }
  }
}

TEST(RecordEncoding, TextAndCharacterFields) {
  DatabaseBuilder db;
  db.text("T", 5);
  db.digits("D", 11, 9, kDigitsDashed);
  db.date("DAY");
  db.time("AT");
  db.row({"ab", "1234", "311299", "235959"});
  const Bytes data = db.dataFile();
  const Bytes expected = {
      0,   'a', 'b', 0,   0,   0,             // status, T
      '1', '2', '3', '4', 0,   0,   0, 0, 0,  // D
      '3', '1', '1', '2', '9', '9',           // DAY
      '2', '3', '5', '9', '5', '9',           // AT
      0,   0,                                 // trailing bytes
  };
  EXPECT_EQ(data, expected);
  EXPECT_EQ(db.recordLength(), expected.size());
  EXPECT_THROW(db.row({"abcdef"}), BuildError);
  EXPECT_THROW(db.row({1}), BuildError);
}

TEST(RecordEncoding, Choices) {
  DatabaseBuilder db;
  db.choice("C", {"Red", "Green", "Blue"});
  EXPECT_EQ(fieldBytes(db, "Green"), Bytes{2});
  EXPECT_EQ(fieldBytes(db, 4), Bytes{4});  // numbers are not checked
  EXPECT_EQ(fieldBytes(db, Cell::empty()), Bytes{0});
  EXPECT_THROW(db.row({"Purple"}), BuildError);
  EXPECT_THROW(db.row({256}), BuildError);
}

TEST(RecordEncoding, StatusBytesRawRecordsAndEnd) {
  DamagedDatabaseBuilder db;
  db.text("T", 1);
  EXPECT_EQ(db.row({"a"}), 0u);
  EXPECT_EQ(db.deletedRow({"b"}), 4u);
  EXPECT_EQ(db.rawRecord(Bytes{2, 'c'}), 8u);
  EXPECT_EQ(db.endRecord(255), 10u);
  EXPECT_EQ(db.dataFile(), (Bytes{0, 'a', 0, 0, 1, 'b', 0, 0, 2, 'c', 255, 0, 0, 0}));
}

TEST(RecordEncoding, RefusesRowsThatDoNotMatchTheFields) {
  DatabaseBuilder db;
  db.text("T", 2);
  db.text("U", 2).dataOffset(200);  // beyond the 8-byte record
  EXPECT_THROW(db.row({"a", "b", "c"}), BuildError);
  EXPECT_THROW(db.row({"a", "b"}), BuildError);
  EXPECT_NO_THROW(db.row({"a"}));  // the stray field left unwritten
  EXPECT_THROW(db.text("V", 1), std::logic_error);
  EXPECT_THROW(db.fieldAt(0).dataLen(3), std::logic_error);
}

}  // namespace
}  // namespace zuved::maker
