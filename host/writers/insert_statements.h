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
