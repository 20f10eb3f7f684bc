// code_page_test.cpp - DOS code pages into UTF-8.
#include "zuved/code_page.h"

#include "zuved/unmapped_bytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zuved::cli {
namespace {

// Converts sample byte strings through loaded code pages and compares the UTF-8 byte by byte, then
// checks the counting of bytes that a page has no character for. The helper starts from an empty
// string, so what it returns is purely what the page appended. The last test builds rows by hand,
// counts them in separate UnmappedBytes objects and merges these, as the final warning must speak
// for the whole.
std::string convert(const CodePage& page, std::string_view bytes) {
  std::string out;
  page.append(bytes, out);
  return out;
}

TEST(CodePage, DosLettersBecomeTheirUtf8Letters) {
  const CodePage cp437 = CodePage::load("cp437");
  const CodePage cp865 = CodePage::load("cp865");
  // A hex escape swallows every hex digit after it, so a sample letter from a to f right behind
  // one would change the byte; n and l end it here.
  EXPECT_EQ(convert(cp437, "M\x81nchen"), "M\xC3\xBCnchen");  // u with diaeresis
  EXPECT_EQ(convert(cp437, "\x9B"), "\xC2\xA2");              // cent sign
  EXPECT_EQ(convert(cp865, "s\x9Bl"), "s\xC3\xB8l");          // o with stroke
  EXPECT_EQ(convert(cp437, "\xDB"), "\xE2\x96\x88");          // full block, 3 bytes
  EXPECT_EQ(convert(cp437, "plain ASCII 0-9"), "plain ASCII 0-9");
}

TEST(CodePage, RawPassesEveryByteUnchanged) {
  const CodePage raw = CodePage::load("raw");
  std::string all;
  // Starts at 1, so the string holds the 255 bytes 0x01 to 0xFF and no zero byte.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_TRUE(raw.isRaw());
  EXPECT_EQ(convert(raw, all), all);
}

TEST(CodePage, RefusesUnknownMultiByteAndNonAsciiCodePages) {
  EXPECT_THROW(CodePage::load(""), std::invalid_argument);
  EXPECT_THROW(CodePage::load("EBCDIC-US"), std::invalid_argument);  // letters elsewhere
  EXPECT_THROW(CodePage::load("no-such-code-page"), std::invalid_argument);
  EXPECT_THROW(CodePage::load("UTF-8"), std::invalid_argument);
  EXPECT_THROW(CodePage::load("UTF-16"), std::invalid_argument);
}

TEST(CodePage, BytesWithoutACharacterBecomeTheReplacementCharacter) {
  // 0x81 has no character in cp1252.
  const CodePage cp1252 = CodePage::load("CP1252");
  // The neighbours a and z must survive: an unmapped byte is replaced by three bytes and the
  // conversion goes on.
  EXPECT_EQ(convert(cp1252, "a\x81z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(convert(cp1252, "\x80"), "\xE2\x82\xAC");  // euro sign
  EXPECT_FALSE(cp1252.maps(0x81));
  EXPECT_TRUE(cp1252.maps(0x80));
  EXPECT_FALSE(cp1252.mapsEveryByte());
  EXPECT_TRUE(CodePage::load("cp437").mapsEveryByte());
}

TEST(UnmappedBytes, CountsEveryByteAndNamesTheFirst) {
  const CodePage cp1252 = CodePage::load("CP1252");
  Value values[3];
  values[0].type = Value::Type::String;
  values[0].text = "ok";
  values[1].type = Value::Type::String;
  values[1].text = "\x81\x8D\xE9";  // two without a character, then e acute
  values[2].type = Value::Type::Int32;
  Row row;
  row.values = values;
  UnmappedBytes first(cp1252), later(cp1252);
  first.countRow(row, 4);
  later.countRow(row, 0);
  later.countRow(row, 1);
  // Each counted row holds two such bytes, so first has 2, later has 2 + 2 = 4, and the merge
  // gives 6.
  first.add(later, later.count(), 5);
  EXPECT_EQ(first.count(), 6u);
  EXPECT_EQ(first.warning({"A", "B", "C"}),
            "6 bytes have no character in CP1252 and became U+FFFD (the first in field B of "
            "record 5)");
  const CodePage cp437 = CodePage::load("cp437");
  UnmappedBytes none(cp1252), noPage(cp437);
  // The count passed is 0, so nothing is taken over although first holds six, and the warning
  // stays empty.
  none.add(first, 0, 0);
  EXPECT_EQ(none.warning({}), "");
  EXPECT_FALSE(noPage.counting());
}

}  // namespace
}  // namespace zuved::cli
