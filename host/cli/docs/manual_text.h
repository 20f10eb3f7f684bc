// A command's longer description, as its definition writes it, put into
// roff for its manual page. The text is plain, with a few forms of its own:
//   a blank line         ends a paragraph
//   ## Title             a subsection
//   - item               an item of a list (lines after it indented by two)
//   | term | meaning     an entry of a table of terms (lines after it
//                        indented by two)
//       text             (four blanks) a line shown as it is, unfilled
//   `words`              words as typed, in bold
#pragma once

#include <string>
#include <string_view>

namespace zuved::cli::docs {

std::string manualText(std::string_view text);

// Text as roff shows it: backslashes and dashes escaped, a line that would
// begin with a control character guarded, line breaks kept as breaks;
// with `backticksBold`, `words` in bold.
std::string roffText(std::string_view text, bool backticksBold);

}  // namespace zuved::cli::docs
