// closest_names_test.cpp - the names a refusal offers for one mistyped.
#include "zuved/closest_names.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "zuved/column_names.h"

namespace zuved {
namespace {

TEST(ClosestNames, EditDistanceCountsCharactersAndSwaps) {
  struct Case {
    const char* a;
    const char* b;
    size_t distance;
  } cases[] = {
      {"format", "format", 0},
      {"fromat", "format", 1},  // two neighbours swapped
      {"csvv", "csv", 1},
      {"exprot", "export", 1},
      {"NAME", "name", 0},
      {"", "abc", 3},
      {"kitten", "sitting", 3},
      // A character beyond ASCII is one, whatever its bytes.
      {"Gr\xC3\xB6sse", "Grosse", 1},
  };
  // Case does not count, so NAME and name are 0 apart. From kitten to sitting, k becomes s, e
  // becomes i and a g is added: 3.
  for (const Case& c : cases) {
    EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " " << c.b;
    EXPECT_EQ(editDistance(c.b, c.a), c.distance) << c.b << " " << c.a;
  }
}

TEST(ClosestNames, OffersOnlyNamesNearEnough) {
  const std::vector<std::string> formats = {"csv", "tsv", "json", "ndjson", "markdown", "sql"};
  // Only the closest: tsv is two from csvv.
  EXPECT_EQ(closestNames("csvv", formats), (std::vector<std::string>{"csv"}));
  // Two edits are still near enough for a word of four letters: the e of snek becomes a, and an e
  // is added.
  EXPECT_EQ(closestNames("snek", {"as-is", "lower", "snake"}), (std::vector<std::string>{"snake"}));
  EXPECT_EQ(closestNames("jsno", formats), (std::vector<std::string>{"json"}));
  // A tie offers both names, in the order of the list: each is one letter from xsv.
  EXPECT_EQ(closestNames("xsv", formats), (std::vector<std::string>{"csv", "tsv"}));
  EXPECT_EQ(closestNames("markdwn", formats), (std::vector<std::string>{"markdown"}));
  // The nearest is sql, two edits from xml, and that is too far for three letters.
  EXPECT_TRUE(closestNames("xml", formats).empty());
  EXPECT_TRUE(closestNames("c", formats).empty());  // one letter is near everything
  EXPECT_EQ(orList({"a", "b", "c"}, "\""), "\"a\", \"b\" or \"c\"");
}

TEST(ClosestNames, AnUnknownColumnNamesTheClosest) {
  const std::vector<std::string> names = {"NAME", "NAMES", "CITY"};
  try {
    (void)findColumn(names, "NMAE");
    ADD_FAILURE();
  } catch (const std::invalid_argument& err) {
    // NMAE is one swap from NAME but two edits from NAMES, so only NAME is offered.
    EXPECT_EQ(std::string(err.what()), "no column named \"NMAE\"; did you mean \"NAME\"?");
  }
  try {
    (void)findColumn(names, "ZIP");
    ADD_FAILURE();
  } catch (const std::invalid_argument& err) {
    // CITY is three edits from ZIP, so the message ends without a suggestion.
    EXPECT_EQ(std::string(err.what()), "no column named \"ZIP\"");
  }
}

}  // namespace
}  // namespace zuved
