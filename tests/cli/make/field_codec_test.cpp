// field_codec_test.cpp - every field type's cell text into stored bytes.
#include "make/field_codec.h"

#include <gtest/gtest.h>

#include <vector>

#include "zuved/code_page.h"

namespace zuved::cli::make {
namespace {

// Encodes single cells with FieldCodec and compares the bytes, or the reason for a refusal, with a
// table of cases. The helpers number, of and colors build the one field a case needs, and the test
// makes a cp437 encoder and a codec for it. The output buffer has exactly the field's dataLen
// bytes, so padding and byte order are checked along with the value.
FieldSchema number(uint8_t storage, uint8_t dataLen) {
  FieldSchema f;
  f.name = "N";
  f.kind = FieldKind::Number;
  // In the cases below, storage 0 means an integer at 1, 2 and 4 bytes but a double at 8 bytes; 1
  // and 2 are floating point.
  f.storage = storage;
  f.dataLen = dataLen;
  return f;
}

FieldSchema of(FieldKind kind, uint8_t dataLen) {
  FieldSchema f;
  f.name = "F";
  f.kind = kind;
  f.dataLen = dataLen;
  // A date or time is shown with two separators around its six stored characters, as in
  // "12/23/26", so it is 8 wide. The other kinds made here show as many characters as they store.
  f.displayLen = kind == FieldKind::Date || kind == FieldKind::Time ? 8 : dataLen;
  return f;
}

struct CodecCase {
  const char* name;
  FieldSchema field;
  std::string cell;
  std::vector<unsigned char> stored;  // empty when refused
  const char* refusal;
};

class FieldCells : public ::testing::TestWithParam<CodecCase> {};

TEST_P(FieldCells, BecomeTheirStoredBytes) {
  const auto& c = GetParam();
  // The text cases depend on this page: u with diaeresis is byte 0x81 in it, and the euro sign has
  // no byte, so that cell is refused as U+20AC.
  const CodePage page = CodePage::load("cp437");
  const TextEncoder encoder(page);
  FieldCodec codec(c.field, encoder);
  std::vector<unsigned char> out(c.field.dataLen, 0);
  std::string problem;
  const bool taken = codec.encode(c.cell, out, problem);
  if (c.refusal != nullptr) {
    EXPECT_FALSE(taken);
    // Only a part of the message is looked for, so a case can leave out the rest of the wording.
    EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
  } else {
    ASSERT_TRUE(taken) << problem;
    EXPECT_EQ(out, c.stored);
  }
}

FieldSchema colors() {
  FieldSchema f = of(FieldKind::Choice, 1);
  // The repeated "Red" is deliberate: positions count from 1 and the first match wins, so "Red" is
  // stored as 1 and never as 3. Zero is left for the empty cell.
  f.choices = {"Red", "Green", "Red"};
  return f;
}

// Integers are stored low byte first: -256 is 0xFF00 and becomes 00 FF. The lowest value of each
// width stands for an empty cell, which is why -128 is refused in one byte while -127 would fit.
// Floating point has no such pattern, so an empty cell is refused there. 1e39 is a valid double
// but is past the largest 4-byte float, about 3.4e38. A date may come with slashes or as six bare
// characters, but not with the colons of a time.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldCells,
    ::testing::Values(
        CodecCase{"int8_largest", number(0, 1), "127", {0x7F}, nullptr},
        CodecCase{"int8_minus_one", number(0, 1), "-1", {0xFF}, nullptr},
        CodecCase{"int8_empty_pattern_is_no_number",
                  number(0, 1),
                  "-128",
                  {},
                  "does not fit a 1-byte integer (-127 to 127)"},
        CodecCase{"int8_empty_cell", number(0, 1), "", {0x80}, nullptr},
        CodecCase{"int16", number(0, 2), "-256", {0x00, 0xFF}, nullptr},
        CodecCase{"int16_empty_cell", number(0, 2), "", {0x00, 0x80}, nullptr},
        CodecCase{"int32_empty_cell", number(0, 4), "", {0, 0, 0, 0x80}, nullptr},
        CodecCase{"int32_huge",
                  number(0, 4),
                  "99999999999999999999",
                  {},
                  "does not fit a 4-byte integer"},
        CodecCase{"int_not_whole", number(0, 2), "1.5", {}, "is not a whole number"},
        CodecCase{"int_trailing_text", number(0, 2), "12x", {}, "is not a whole number"},
        CodecCase{"double", number(1, 8), "1", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, nullptr},
        CodecCase{
            "double_in_integer_storage", number(0, 8), "-2", {0, 0, 0, 0, 0, 0, 0, 0xC0}, nullptr},
        CodecCase{"float", number(2, 4), "-1.5", {0, 0, 0xC0, 0xBF}, nullptr},
        CodecCase{"float_too_large", number(1, 4), "1e39", {}, "does not fit a 4-byte"},
        CodecCase{"float_empty_cell", number(1, 8), "", {}, "has no empty form"},
        CodecCase{"float_not_a_number", number(1, 8), "12,5", {}, "is not a number"},
        CodecCase{"text", of(FieldKind::Text, 4), "ab", {'a', 'b', 0, 0}, nullptr},
        CodecCase{
            "text_code_page", of(FieldKind::Text, 4), "M\xC3\xBC", {'M', 0x81, 0, 0}, nullptr},
        CodecCase{"text_too_long",
                  of(FieldKind::Text, 4),
                  "abcde",
                  {},
                  "is 5 characters long; the field holds 4"},
        CodecCase{"text_not_in_code_page", of(FieldKind::Text, 4), "\xE2\x82\xAC", {}, "U+20AC"},
        CodecCase{"text_not_utf8", of(FieldKind::Text, 4), "\xFF", {}, "is not UTF-8"},
        CodecCase{"text_nul", of(FieldKind::Text, 4), std::string("a\0b", 3), {}, "NUL"},
        CodecCase{
            "date", of(FieldKind::Date, 6), "12/23/26", {'1', '2', '2', '3', '2', '6'}, nullptr},
        CodecCase{"date_six_characters",
                  of(FieldKind::Date, 6),
                  "122326",
                  {'1', '2', '2', '3', '2', '6'},
                  nullptr},
        CodecCase{"date_short", of(FieldKind::Date, 6), "1/2/26", {}, "is not six characters"},
        CodecCase{
            "date_time_separator", of(FieldKind::Date, 6), "12:23:26", {}, "is not six characters"},
        CodecCase{
            "time", of(FieldKind::Time, 6), "23:59:00", {'2', '3', '5', '9', '0', '0'}, nullptr},
        CodecCase{"date_empty", of(FieldKind::Date, 6), "", {0, 0, 0, 0, 0, 0}, nullptr},
        CodecCase{"choice", colors(), "Green", {2}, nullptr},
        CodecCase{"choice_first_of_equal_texts", colors(), "Red", {1}, nullptr},
        CodecCase{"choice_empty", colors(), "", {0}, nullptr},
        CodecCase{
            "choice_unknown", colors(), "Blue", {}, "is not one of the choices \"Red\", \"Green\""},
        CodecCase{"choice_case_matters", colors(), "red", {}, "is not one of the choices"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuved::cli::make
