// ascii_case_test.cpp - the one case-blind rule: ASCII letters only.
#include "zuved/ascii_case.h"

#include <gtest/gtest.h>

namespace {

struct CaseBlind {
  const char* a;
  const char* b;
  bool same;
};

TEST(AsciiCase, MatchesAsciiLettersInEitherCaseAndNothingElse) {
  const CaseBlind cases[] = {
      {"CUST.DBM", "cust.dbm", true},
      {"Cust.Dbm", "cUST.dBM", true},
      {"", "", true},
      {"INTEGER", "integer ", false},  // lengths differ
      {"[", "{", false},               // 'Z' + 1 and 'z' + 1 are no letters
      {"@", "`", false},               // nor 'A' - 1 and 'a' - 1
      {"\xC9", "\xE9", false},         // a Latin-1 fold of a byte above 127 is not ASCII's
      {"union", "UNION", true},
  };
  for (const CaseBlind& c : cases) {
    EXPECT_EQ(zuved::sameIgnoringAsciiCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(zuved::asciiLower(c.a) == zuved::asciiLower(c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(AsciiCase, LowersOnlyTheLettersAToZ) {
  EXPECT_EQ(zuved::asciiLower("AZaz@[`{09\xC9\xE9"), "azaz@[`{09\xC9\xE9");
  static_assert(zuved::asciiLower('Q') == 'q' && zuved::asciiLower('q') == 'q');
}

}  // namespace
