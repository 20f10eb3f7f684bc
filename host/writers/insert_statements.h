// Rows of an SQL script gathered into INSERT statements of many rows each,
// as dump tools write them: a script loads several times faster than with
// a statement per row. A statement is cut once it would pass a bounded
// size, between rows only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "output_buffer.h"

namespace zuved::writers {

// Statements of at most this many bytes, unless one row alone is longer.
// MySQL: well below what a server takes in one packet by default (16 MiB),
// as dump tools write them. SQLite parses a statement of thousands of rows
// more slowly per row than one of about a hundred (a script of the bench
// table loads in 0.58 s with 100 rows a statement, 0.66 s with 1,000,
// 1.33 s with 8,000 and 1.20 s with one), so its statements stay small.
inline constexpr size_t kMysqlInsertStatementBytes = 1 << 20;
inline constexpr size_t kSqliteInsertStatementBytes = 16 << 10;

class InsertStatements {
 public:
  // `head` begins every statement: INSERT INTO "t" ("a", ...) VALUES and a
  // line end.
  InsertStatements(output::OutputBuffer& out, std::string head, size_t limit)
      : out_(out), head_(std::move(head)), limit_(limit) {}

  // Whole rows, each "(...)" followed by ",\n", with no other line end in
  // them (the dialects' literals write line ends as escapes).
  void rows(std::string_view bytes);
  // Ends the statement in hand, if any.
  void end();

 private:
  output::OutputBuffer& out_;
  std::string head_;
  size_t limit_;
  size_t open_ = 0;  // bytes of the statement in hand; 0: none
};

}  // namespace zuved::writers
