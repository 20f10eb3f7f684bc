// A command's longer description put into roff.
#include "manual_text.h"

#include <vector>

namespace zuved::cli::docs {

namespace {

// One line of running text as roff shows it, `words` in bold.
std::string inlineText(std::string_view text) { return roffText(text, true); }

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  // "a\n" gives "a" and an empty line, and an empty text gives one empty line; manualText passes
  // over both.
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool startsWith(std::string_view line, std::string_view lead) {
  // substr shortens to what the line has, so a line shorter than `lead` just compares unequal.
  return line.substr(0, lead.size()) == lead;
}

// The entries of a list or a table: each begun by `lead`, its further
// lines indented by two, joined into one line.
std::vector<std::string> entries(const std::vector<std::string_view>& block,
                                 std::string_view lead) {
  // The first line opens an entry even without `lead`. Further lines must hold something other
  // than blanks, or the search for their first character would find nothing and substr would
  // throw; manualText keeps blank lines out.
  std::vector<std::string> out;
  for (std::string_view line : block) {
    if (startsWith(line, lead) || out.empty())
      out.emplace_back(line.substr(startsWith(line, lead) ? lead.size() : 0));
    else
      out.back() += " " + std::string(line.substr(line.find_first_not_of(' ')));
  }
  return out;
}

std::string block(const std::vector<std::string_view>& lines) {
  std::string out;
  // The first line alone decides the kind of the whole block, so `lines` must not be empty.
  if (startsWith(lines[0], "    ")) {
    out += ".PP\n.nf\n.RS 4\n";
    for (std::string_view line : lines)
      out += inlineText(line.substr(std::min<size_t>(4, line.size()))) + "\n";
    return out + ".RE\n.fi\n";
  }
  if (startsWith(lines[0], "- ")) {
    for (const std::string& item : entries(lines, "- "))
      out += ".IP \\(bu 2\n" + inlineText(item) + "\n";
    return out;
  }
  if (startsWith(lines[0], "| ")) {
    for (const std::string& entry : entries(lines, "| ")) {
      // Only the first bar splits a row: "a | b | c" gives the term "a" and the text "b | c". A
      // row without one becomes a term with an empty text.
      const size_t bar = entry.find(" | ");
      out += ".TP\n" + inlineText(entry.substr(0, bar)) + "\n" +
             (bar == std::string::npos ? std::string() : inlineText(entry.substr(bar + 3))) + "\n";
    }
    return out;
  }
  std::string joined;
  // Joined before conversion, so a backtick pair may span two source lines and no forced break
  // appears between them.
  for (std::string_view line : lines) joined += (joined.empty() ? "" : " ") + std::string(line);
  return ".PP\n" + inlineText(joined) + "\n";
}

}  // namespace

std::string roffText(std::string_view text, bool backticksBold) {
  std::string out;
  bool lineStart = true;
  bool bold = false;
  for (char ch : text) {
    // roff reads a line beginning with a period or an apostrophe as a request; the zero-width \&
    // in front makes it ordinary text.
    if (lineStart && (ch == '.' || ch == '\'')) out += "\\&";
    lineStart = false;
    if (ch == '\\') {
      out += "\\e";
    } else if (ch == '-') {
      out += "\\-";
    } else if (ch == '\n') {
      out += "\n.br\n";
      lineStart = true;
    } else if (ch == '`' && backticksBold) {
      out += bold ? "\\fR" : "\\fB";
      bold = !bold;
    } else {
      out += ch;
    }
  }
  // An unpaired backtick must not leave the text after this piece in bold.
  if (bold) out += "\\fR";
  return out;
}

std::string manualText(std::string_view text) {
  std::string out;
  std::vector<std::string_view> pending;
  auto flush = [&] {
    if (!pending.empty()) out += block(pending);
    pending.clear();
  };
  for (std::string_view line : linesOf(text)) {
    if (line.find_first_not_of(' ') == std::string_view::npos) {
      flush();
    } else if (startsWith(line, "## ")) {
      // A heading ends the block before it even without a blank line between them.
      flush();
      out += ".SS " + inlineText(line.substr(3)) + "\n";
    } else {
      pending.push_back(line);
    }
  }
  // The last block may have no blank line after it to write it out.
  flush();
  return out;
}

}  // namespace zuved::cli::docs
