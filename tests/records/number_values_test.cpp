// Number values: integers of 1, 2 and 4 bytes sign-extended to 32 bits with
// their empty patterns as null, floating-point numbers as their stored
// bytes, and storage kinds above 2.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "single_field.h"

namespace zuved::testing {
namespace {

using maker::Cell;
using maker::DatabaseBuilder;

// A number field of `dataLen` bytes and `storageKind` holding `stored`,
// followed by a guard field of non-zero bytes.
std::function<void(DatabaseBuilder&)> number(uint8_t dataLen, uint8_t storageKind, Bytes stored) {
  // Captures by copy, because the builder runs later, inside the test, when the arguments of
  // number() are gone.
  return [=](DatabaseBuilder& db) {
    db.number("N", dataLen, storageKind);
    // If a read ran over the end of N, the letter G (0x47) would turn up in the delivered value.
    db.text("G", 8);
    db.row({Cell::bytes(stored), "GGGGGGGG"});
  };
}

constexpr uint16_t kInt = ZUVED_VALUE_INT32;
constexpr uint16_t kF4 = ZUVED_VALUE_FLOAT4;
constexpr uint16_t kF8 = ZUVED_VALUE_FLOAT8;
// Eight different bytes, so a swapped, shifted or repeated byte changes the result.
const Bytes kEight = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

class NumberValues : public ::testing::TestWithParam<ValueCase> {};

// Null and failure are expected outcomes like any value, so one comparison covers the whole table.
TEST_P(NumberValues, Delivers) {
  DamagedDatabaseBuilder db;
  GetParam().build(db);
  EXPECT_EQ(deliverField(db, GetParam().kind), GetParam().expected);
}

// With storage kind 0 the length decides: 1, 2 and 4 are integers, 8 is floating point, and 0, 3
// and 5 fail the record. The empty pattern is the sign bit alone, so the smallest value is one
// above it: 0x81 is -127 and 0x8001 is -32767. Bytes 02 01 read as 0x0102, or 258. Bytes 80 FF are
// 0xFF80, or -128, which shows that a low byte of 0x80 does not make a longer integer null.
// Likewise a set top bit in a middle byte must not extend the sign: 00 00 80 00 stays 8388608.
const ValueCase kCases[] = {
    {"Int1Max", number(1, 0, {0x7F}), kInt, int32Value(127)},
    {"Int1AllOnes", number(1, 0, {0xFF}), kInt, int32Value(-1)},
    {"Int1Zero", number(1, 0, {0x00}), kInt, int32Value(0)},
    {"Int1EmptyPattern", number(1, 0, {0x80}), kInt, kNull},
    {"Int1Min", number(1, 0, {0x81}), kInt, int32Value(-127)},

    {"Int2LowByteFirst", number(2, 0, {0x02, 0x01}), kInt, int32Value(258)},
    {"Int2EmptyPattern", number(2, 0, {0x00, 0x80}), kInt, kNull},
    {"Int2Minus128", number(2, 0, {0x80, 0xFF}), kInt, int32Value(-128)},
    {"Int2Minus256", number(2, 0, {0x00, 0xFF}), kInt, int32Value(-256)},
    {"Int2AllOnes", number(2, 0, {0xFF, 0xFF}), kInt, int32Value(-1)},
    {"Int2Max", number(2, 0, {0xFF, 0x7F}), kInt, int32Value(32767)},
    {"Int2Min", number(2, 0, {0x01, 0x80}), kInt, int32Value(-32767)},
    {"Int2LowByte80", number(2, 0, {0x80, 0x00}), kInt, int32Value(128)},

    {"Int4EmptyPattern", number(4, 0, {0x00, 0x00, 0x00, 0x80}), kInt, kNull},
    {"Int4AllOnes", number(4, 0, {0xFF, 0xFF, 0xFF, 0xFF}), kInt, int32Value(-1)},
    {"Int4One", number(4, 0, {0x01, 0x00, 0x00, 0x00}), kInt, int32Value(1)},
    {"Int4ThirdByteSign", number(4, 0, {0x00, 0x00, 0x80, 0x00}), kInt, int32Value(0x800000)},
    {"Int4SecondByteSign", number(4, 0, {0x00, 0x80, 0x00, 0x00}), kInt, int32Value(0x8000)},
    {"Int4Max", number(4, 0, {0xFF, 0xFF, 0xFF, 0x7F}), kInt,
     int32Value(std::numeric_limits<int32_t>::max())},
    {"Int4Min", number(4, 0, {0x01, 0x00, 0x00, 0x80}), kInt,
     int32Value(std::numeric_limits<int32_t>::min() + 1)},

    {"Int3Fails", number(3, 0, {1, 2, 3}), kInt, kFails},
    {"Int0Fails", number(0, 0, {}), kInt, kFails},
    {"Int5Fails", number(5, 0, {1, 2, 3, 4, 5}), kInt, kFails},

    // Floating point: the stored bytes, unchanged and in their order.
    {"Kind0Of8StoredBytes", number(8, 0, kEight), kF8, value(kEight)},
    {"Kind0Of8ZeroIsNotNull", number(8, 0, Bytes(8, 0)), kF8, value(Bytes(8, 0))},
    {"Kind1Of8StoredBytes", number(8, 1, kEight), kF8, value(kEight)},
    {"Kind1Of8ZeroIsNotNull", number(8, 1, Bytes(8, 0)), kF8, value(Bytes(8, 0))},
    {"Kind2Of8StoredBytes", number(8, 2, kEight), kF8, value(kEight)},
    {"Kind1Of4StoredBytes", number(4, 1, {0xDE, 0xAD, 0xBE, 0xEF}), kF4,
     value(Bytes{0xDE, 0xAD, 0xBE, 0xEF})},
    {"Kind2Of4StoredBytes", number(4, 2, {0x00, 0x00, 0xC0, 0x3F}), kF4,
     value(Bytes{0x00, 0x00, 0xC0, 0x3F})},
    {"Kind1Of6FirstFour", number(6, 1, {1, 2, 3, 4, 5, 6}), kF4, value(Bytes{1, 2, 3, 4})},
    // Shorter than 4: only the field's own bytes, the rest zero.
    {"Kind1Of2ZeroFilled", number(2, 1, {0xAB, 0xCD}), kF4, value(Bytes{0xAB, 0xCD, 0, 0})},
    {"Kind2Of1ZeroFilled", number(1, 2, {0x7F}), kF4, value(Bytes{0x7F, 0, 0, 0})},
    {"Kind1Of0AllZero", number(0, 1, {}), kF4, value(Bytes{0, 0, 0, 0})},

    // Storage kinds 3 and above: a zeroed value area, the field not read.
    {"Kind5", number(4, 5, {0xFF, 0xFF, 0xFF, 0xFF}), kF8, value(Bytes(8, 0))},
    {"Kind3", number(8, 3, kEight), kF8, value(Bytes(8, 0))},
    {"Kind255", number(2, 255, {0x12, 0x34}), kF8, value(Bytes(8, 0))},
};

// Case names become test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Records, NumberValues, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the builder encodes real numbers, while the table above supplies raw bytes. The two fields
// are read back separately, by index, since they differ in value kind.
TEST(NumberValues, DoubleArrivesAsItsLittleEndianBytes) {
  DatabaseBuilder db;
  db.floating("F", 8, 1, 12, 2);
  db.floating("H", 4, 2, 12, 2);
  db.row({1.5, 0.25f});
  // 1.5 is 3FF8000000000000, least significant byte first; 0.25f 3E800000.
  EXPECT_EQ(deliverField(db, ZUVED_VALUE_FLOAT8, 0), value(Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
  // 0.25 is 1.0 times 2 to the power -2, so the exponent field holds 127 - 2 = 125 and the pattern
  // is 3E800000. Reversed, that gives 00 00 80 3E.
  EXPECT_EQ(deliverField(db, ZUVED_VALUE_FLOAT4, 1), value(Bytes{0, 0, 0x80, 0x3E}));
}

}  // namespace
}  // namespace zuved::testing
