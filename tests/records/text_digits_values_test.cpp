// Text and digit-string values: trimming, the fixed layouts, masks from the
// text pool, and digits that run out (by a zero byte or at the field's end).
#include <gtest/gtest.h>

#include <string>

#include "damaged_database_builder.h"
#include "single_field.h"

namespace zuved::testing {
namespace {

// A text field of `dataLen` holding `bytes`, followed by a guard field whose
// bytes are all non-blank, so that a read past the field would show.
std::function<void(DamagedDatabaseBuilder&)> text(uint8_t dataLen, std::string bytes) {
  return [=](DamagedDatabaseBuilder& db) {
    db.text("T", dataLen);
    db.text("G", 4);
    db.row({raw(bytes), "GGGG"});
  };
}

std::function<void(DamagedDatabaseBuilder&)> digits(uint8_t format, uint8_t displayLen,
                                                    uint8_t dataLen, std::string bytes) {
  return [=](DamagedDatabaseBuilder& db) {
    db.digits("D", displayLen, dataLen, format);
    db.text("G", 8);
    db.row({raw(bytes), "98765432"});
  };
}

std::function<void(DamagedDatabaseBuilder&)> masked(
    std::string mask, std::string bytes, std::function<void(maker::FieldHandle&)> adjust = {}) {
  return [=](DamagedDatabaseBuilder& db) {
    maker::FieldHandle f = db.mask("M", mask);
    if (adjust) adjust(f);
    db.text("G", 8);
    db.row({raw(bytes), "98765432"});
  };
}

class TextAndDigits : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TextAndDigits, Delivers) {
  DamagedDatabaseBuilder db;
  GetParam().build(db);
  EXPECT_EQ(deliverField(db, GetParam().kind), GetParam().expected);
}

const ValueCase kCases[] = {
    // Text: only code 32 is trimmed, a zero byte ends the text, never null.
    {"TextTrimmedBothEnds", text(8, "  PQ R  "), kString, value("PQ R")},
    {"TextAllBlanksIsEmpty", text(8, "        "), kString, value("")},
    {"TextFirstByteZeroIsEmpty", text(8, std::string("\0abcdefg", 8)), kString, value("")},
    {"TextFourthByteZero", text(8, std::string(" ab\0cdef", 8)), kString, value("ab")},
    {"TextBlanksThenZero", text(8, std::string("  \0abcde", 8)), kString, value("")},
    {"TextCutAtDataLen", text(5, "ABCDE"), kString, value("ABCDE")},
    {"TextTabsStay", text(8, "\t\tab \t  "), kString, value("\t\tab \t")},
    {"TextHighBytesUnchanged", text(4, "\xff\x80 \xa0"), kString, value("\xff\x80 \xa0")},
    {"TextOf255", text(255, std::string(255, 'x')), kString, value(std::string(255, 'x'))},
    {"TextOfDataLen0", text(0, ""), kString, value("")},
    // Longer fields, whose blanks and zero bytes lie across eight-byte steps.
    {"TextLongTrimmedBothEnds", text(30, std::string(19, ' ') + "y" + std::string(10, ' ')),
     kString, value("y")},
    {"TextLongTrailingBlanks", text(30, "x" + std::string(29, ' ')), kString, value("x")},
    {"TextLongAllBlanks", text(30, std::string(30, ' ')), kString, value("")},
    {"TextZeroAfterFirstWords",
     text(30, std::string("abcdefghijklmnop ") + std::string(1, '\0') + "qrstuvwxyz12"), kString,
     value("abcdefghijklmnop")},
    {"TextZeroAfterLongBlanks", text(30, std::string(17, ' ') + std::string(13, '\0')), kString,
     value("")},
    {"TextBlankInsideKept", text(24, "abcdefgh        ijklmnop"), kString,
     value("abcdefgh        ijklmnop")},
    {"TextLowAndHighBytesNoZero", text(16, "\x01\x80\x7f\xff\x01\x01\x80\x80\x01\x02\x03\x04z   "),
     kString, value("\x01\x80\x7f\xff\x01\x01\x80\x80\x01\x02\x03\x04z")},

    // Format 0: displayLen bytes, null at a zero byte or past the field.
    {"PlainFive", digits(0, 5, 5, "12345"), kString, value("12345")},
    {"PlainZeroThird", digits(0, 5, 5, "12"), kString, kNull},
    {"PlainZeroFifth", digits(0, 5, 5, "1234"), kString, kNull},
    {"PlainRunsOutAtFieldEnd", digits(0, 5, 3, "123"), kString, kNull},

    // Format 3: ddd-dd-dddd.
    {"DashedNine", digits(3, 11, 9, "123456789"), kString, value("123-45-6789")},
    {"DashedFourThenZero", digits(3, 11, 9, "1234"), kString, value("123-4 -    ")},
    {"DashedZeroFirst", digits(3, 11, 9, ""), kString, value("   -  -    ")},
    {"DashedRunsOutAtFieldEnd", digits(3, 11, 4, "1234"), kString, value("123-4 -    ")},
    {"DashedShortDisplay", digits(3, 5, 9, "123456789"), kString, value("123-4")},

    // Format 4: (ddd)-ddd-dddd.
    {"PhoneTen", digits(4, 14, 10, "5551234567"), kString, value("(555)-123-4567")},
    {"PhoneZeroFirst", digits(4, 14, 10, ""), kString, value("(   )-   -    ")},
    {"PhoneThree", digits(4, 14, 10, "555"), kString, value("(555)-   -    ")},
    {"PhoneFour", digits(4, 14, 10, "5551"), kString, value("(555)-1  -    ")},
    {"PhoneRunsOutAtFieldEnd", digits(4, 14, 2, "55"), kString, value("(55 )-   -    ")},

    // Other formats: null, the bytes being readable.
    {"Format1Null", digits(1, 5, 5, "12345"), kString, kNull},
    {"Format2Null", digits(2, 5, 5, "12345"), kString, kNull},
    {"Format5Null", digits(5, 5, 5, "12345"), kString, kNull},
    {"Format126Null", digits(126, 5, 5, "12345"), kString, kNull},

    // Format 127: the mask from the text pool.
    {"MaskSeven", masked("000-0000", "5551234"), kString, value("555-1234")},
    {"MaskTwoThenZero", masked("000-0000", "55"), kString, value("55 -    ")},
    {"MaskZeroFirst", masked("000-0000", ""), kString, value("   -    ")},
    {"MaskShorterThanDisplay", masked("00-00", "1234", [](auto& f) { f.displayLen(8); }), kString,
     value("12-34")},
    {"MaskCutAtDisplayLen", masked("(000)", "123", [](auto& f) { f.displayLen(3); }), kString,
     value("(12")},
    {"MaskRunsOutAtFieldEnd", masked("000-0000", "123", [](auto& f) { f.dataLen(3); }), kString,
     value("123-    ")},
    {"MaskDisplayLen0IsEmpty", masked("000", "123", [](auto& f) { f.displayLen(0); }), kString,
     value("")},
};

INSTANTIATE_TEST_SUITE_P(Records, TextAndDigits, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MaskValues, MaskBeyondFirst256BytesOfTextPoolUsesTheWholeOffsetWord) {
  // 300 bytes come first; at 300 % 256 = 44 lies a decoy mask that a reader
  // of the low byte alone would take.
  DamagedDatabaseBuilder db;
  std::string pad(300, 'Z');
  pad.replace(44, 8, "0-0-0-0-");
  pad[52] = '\0';
  db.appendToTextPool(pad);
  maker::FieldHandle m = db.mask("M", "000/0000");
  ASSERT_EQ(m.record().maskOffset(), 300);
  ASSERT_EQ(m.record().splitLen, 1);
  db.row({"5551234"});
  EXPECT_EQ(deliverField(db, kString), value("555/1234"));
}

// A mask at the very end of the definition file, without its zero byte.
DamagedDatabaseBuilder maskAtEndOfFile(const std::string& digitsHeld) {
  DamagedDatabaseBuilder db;
  maker::FieldHandle m = db.digits("M", 8, 4, 127);
  const uint32_t end = static_cast<uint32_t>(db.definitionFile().size());
  m.maskOffset(static_cast<uint16_t>(end - db.layout().textPoolPos));
  db.appendToDefinition(bytesOf("00-0"));
  db.row({raw(digitsHeld)});
  return db;
}

TEST(MaskValues, MaskEndingAtEndOfFileFailsTheRecord) {
  EXPECT_EQ(deliverField(maskAtEndOfFile("1234"), kString), kFails);
  // Also while the run-out digits are filled in.
  EXPECT_EQ(deliverField(maskAtEndOfFile("1"), kString), kFails);
}

TEST(MaskValues, MaskOffsetPastEndOfFileFailsTheRecord) {
  DamagedDatabaseBuilder db;
  db.digits("M", 8, 4, 127).maskOffset(0xF000);
  db.row({"1234"});
  EXPECT_EQ(deliverField(db, kString), kFails);
}

}  // namespace
}  // namespace zuved::testing
