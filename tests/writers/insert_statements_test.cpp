// insert_statements_test.cpp - rows gathered into INSERT statements of bounded size.
#include "insert_statements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuved::writers {

using output::StringOutput;

namespace {

// Rows handed over in the pieces given, under a limit; what comes out.
std::string statements(const std::vector<std::string>& pieces, size_t limit) {
  StringOutput out;
  InsertStatements s(out, "I\n", limit);
  for (const std::string& p : pieces) s.rows(p);
  s.end();
  s.end();  // a second end adds nothing
  return out.text();
}

TEST(InsertStatements, RowsAreJoinedAndCutBetweenRowsAtTheLimit) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    size_t limit;
    std::string expected;
  } cases[] = {
      {"nothing", {}, 100, ""},
      {"one row", {"(1),\n"}, 100, "I\n(1);\n"},
      {"rows in pieces join up", {"(1),\n(2),\n", "(3),\n"}, 100, "I\n(1),\n(2),\n(3);\n"},
      // "I\n(1),\n(2)" is 11 bytes: a third row would pass 12.
      {"cut within a piece", {"(1),\n(2),\n(3),\n"}, 12, "I\n(1),\n(2);\nI\n(3);\n"},
      {"cut between pieces", {"(1),\n(2),\n", "(3),\n"}, 12, "I\n(1),\n(2);\nI\n(3);\n"},
      {"a row longer than a statement stands alone",
       {"(1),\n(22222222),\n(3),\n"},
       8,
       "I\n(1);\nI\n(22222222);\nI\n(3);\n"},
      {"texts hold no line end but may hold the row end's other bytes",
       {"('a),b'),\n('c'),\n"},
       100,
       "I\n('a),b'),\n('c');\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(statements(c.pieces, c.limit), c.expected) << c.what;
}

TEST(InsertStatements, NoStatementPassesTheLimitUnlessOneRowDoes) {
  std::string rows;
  for (int i = 0; i < 5000; ++i) rows += "(" + std::to_string(i) + ", 'x'),\n";
  const size_t half = rows.find('\n', rows.size() / 2) + 1;  // pieces of whole rows
  const std::string out = statements({rows.substr(0, half), rows.substr(half)}, 4096);
  size_t count = 0;
  for (size_t at = 0, end; (end = out.find(";\n", at)) != std::string::npos; at = end + 2) {
    EXPECT_LE(end + 1 - at, 4096u);
    EXPECT_EQ(out.compare(at, 2, "I\n"), 0);
    ++count;
  }
  EXPECT_GT(count, 10u);
  // Every row arrives once, in order.
  std::string joined = out;
  for (size_t at; (at = joined.find(";\nI\n")) != std::string::npos;) joined.replace(at, 4, ",\n");
  EXPECT_TRUE(joined == "I\n" + rows.substr(0, rows.size() - 2) + ";\n");
}

}  // namespace
}  // namespace zuved::writers
