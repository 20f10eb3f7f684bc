/*
 * Builds one manual page as a roff string. manualPage writes the title, name, synopsis and
 * description, then passes its stream to the section functions, so their call order is the order
 * on the page. Descriptions, notes and example texts go through roff() once, while the markup
 * around them is written raw; escaping a finished piece again would turn its markup into visible
 * text. Examples are checked against the command tree as they are written, so a stale one throws
 * and no page results.
 */
#include "manual_pages.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "command_definitions.h"
#include "command_tree.h"
#include "manual_examples.h"
#include "manual_text.h"

namespace zuved::cli::docs {

namespace {

// Text as roff shows it, line breaks kept.
std::string roff(std::string_view text) { return roffText(text, false); }

std::string upper(std::string text) {
  // toupper is undefined for negative values, which a plain char above 127 can have, hence the
  // unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// A description as a sentence: a capital first letter and a full stop.
std::string sentence(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Refuses an example whose options the subcommand it runs does not have.
void checkExample(const CLI::App& app, const Example& example) {
  std::vector<std::string> w = words(example.command);
  const CLI::App* cmd = &app;
  // Word 0 is zuved itself. Until a subcommand is found, a word without a dash must name one;
  // after that such words are arguments and are passed over.
  for (size_t i = 1; i < w.size(); ++i) {
    if (cmd == &app && w[i][0] != '-') {
      cmd = app.get_subcommand(w[i]);  // throws for an unknown one
      continue;
    }
    if (w[i].size() < 2 || w[i][0] != '-') continue;
    // "--format=json" is looked up as "--format"; the names must then match in full.
    const std::string name = w[i].substr(0, w[i].find('='));
    bool known = false;
    for (const CLI::Option* o : cmd->get_options())
      for (const std::string& spelling : optionSpellings(*o)) known = known || spelling == name;
    if (!known)
      throw std::runtime_error("the example \"" + std::string(example.command) + "\" names " +
                               name + ", which " + cmd->get_name() + " does not take");
  }
}

std::string synopsis(const CLI::App* sub) {
  if (sub == nullptr)
    return ".B zuved\n\\fICOMMAND\\fR [\\fIOPTIONS\\fR] [\\fIARGUMENTS\\fR]\n.br\n"
           ".B zuved\n\\fB\\-\\-version\\fR | \\fB\\-\\-help\\fR\n";
  std::string out = ".B zuved " + sub->get_name() + "\n[\\fIOPTIONS\\fR]";
  for (const CLI::Option* p : positionals(*sub)) {
    std::string arg =
        "\\fI" + p->get_name() + "\\fR" + (p->get_items_expected_max() > 1 ? "..." : "");
    // A required positional stands bare, an optional one in brackets, and "..." follows one that
    // takes several values.
    out += p->get_required() ? " " + arg : " [" + arg + "]";
  }
  return out + "\n";
}

// A description whose lines after the first are a table of names and what
// each means ("csv       comma-separated values"): the table as a list
// indented under the description, so that an entry that wraps keeps its
// indent and its columns stay in line. Any other description as it is.
std::string description(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> entries;
  const size_t firstEnd = text.find('\n');
  // `at` stands on the line break before the line being read. A description of one line has none,
  // so the loop does not run and the text comes back as plain roff.
  for (size_t at = firstEnd; at != std::string_view::npos && at < text.size();) {
    const size_t end = std::min(text.find('\n', at + 1), text.size());
    const std::string_view line = text.substr(at + 1, end - at - 1);
    const size_t gap = line.find("  ");
    const size_t rest = line.find_first_not_of(' ', gap);
    // A table line starts with a name free of blanks, then two or more spaces, then text: "csv
    // text" gives gap 3 and rest 5. One line that does not fit makes the whole description plain
    // text.
    if (gap == 0 || gap == std::string_view::npos || rest == std::string_view::npos ||
        line.substr(0, gap).find(' ') != std::string_view::npos)
      return roff(text);
    entries.emplace_back(line.substr(0, gap), line.substr(rest));
    at = end;
  }
  if (entries.empty()) return roff(text);
  size_t width = 0;
  for (const auto& e : entries) width = std::max(width, e.first.size());
  // .RS indents the table and .PD 0 removes the space between its entries; the .RE and bare .PD at
  // the end undo both for what follows.
  std::string out = roff(text.substr(0, firstEnd)) + "\n.RS\n.PD 0\n";
  // Only the first .TP carries the indent, and later ones keep it. With the names csv and sqlite
  // the width is 6, so it reads ".TP 8n".
  for (size_t i = 0; i < entries.size(); ++i)
    out += (i == 0 ? ".TP " + std::to_string(width + 2) + "n\n" : std::string(".TP\n")) +
           roff(entries[i].first) + "\n" + roff(entries[i].second) + "\n";
  return out + ".RE\n.PD";
}

void optionsSection(std::ostream& out, const CLI::App& cmd) {
  out << ".SH OPTIONS\n";
  for (const CLI::Option* o : namedOptions(cmd)) {
    out << ".TP\n";
    std::string names;
    for (const std::string& s : optionSpellings(*o))
      names += (names.empty() ? "" : ", ") + ("\\fB" + roff(s) + "\\fR");
    out << names;
    if (takesValue(*o)) out << " \\fI" << roff(valueName(*o)) << "\\fR";
    out << (o->get_required() ? " (required)" : "") << "\n"
        << description(o->get_description()) << "\n";
  }
  for (const CLI::Option* p : positionals(cmd))
    out << ".TP\n\\fI" << p->get_name() << "\\fR\n" << roff(p->get_description()) << "\n";
}

// "0 success; 1 usage error; ..." as a list: each code in bold, then what
// it means.
void exitStatusSection(std::ostream& out, std::string codes) {
  // Line breaks in the footer become blanks first, so that a ";" at a line's end still separates
  // two items and roff() puts no forced break inside a meaning.
  std::replace(codes.begin(), codes.end(), '\n', ' ');
  out << ".SH EXIT STATUS\n";
  for (size_t start = 0; start < codes.size();) {
    size_t end = std::min(codes.find("; ", start), codes.size());
    std::string item = codes.substr(start, end - start);
    // The code runs up to the first character that is no digit, comma or blank: "1, 2 failed"
    // gives the code "1, 2" and the meaning "failed". An item of digits alone gets an empty
    // meaning.
    size_t meaning = item.find_first_not_of("0123456789, ");
    if (meaning == std::string::npos) meaning = item.size();
    std::string code = item.substr(0, meaning);
    while (!code.empty() && (code.back() == ' ' || code.back() == ',')) code.pop_back();
    out << ".TP\n\\fB" << code << "\\fR\n" << roff(item.substr(meaning)) << "\n";
    // Steps over "; ". After the last item this lies past the end and stops the loop.
    start = end + 2;
  }
}

void commandsSection(std::ostream& out, const CLI::App& app) {
  out << ".SH COMMANDS\n";
  for (const CLI::App* sub : visibleSubcommands(app))
    out << ".TP\n\\fB" << sub->get_name() << "\\fR\n"
        << roff(sub->get_description()) << "; see \\fB" << pageName(sub) << "\\fR(1)\n";
}

void examplesSection(std::ostream& out, const CLI::App& app, std::string_view name) {
  std::span<const Example> examples = examplesOf(name);
  if (examples.empty()) return;
  out << ".SH EXAMPLES\n";
  for (const Example& e : examples) {
    // Checked before it is written; the exception leaves manualPage, so the caller never gets a
    // page with a wrong example.
    checkExample(app, e);
    out << ".TP\n.B " << roff(e.command) << "\n" << roff(e.what) << "\n";
  }
}

void seeAlso(std::ostream& out, const CLI::App& app, const CLI::App* sub) {
  out << ".SH SEE ALSO\n";
  std::string list;
  if (sub != nullptr) list = "\\fBzuved\\fR(1)";
  // For zuved's own page `sub` is null and equals no entry, so every visible subcommand is listed;
  // a subcommand's page leaves itself out.
  for (const CLI::App* other : visibleSubcommands(app))
    if (other != sub) list += (list.empty() ? "" : ", ") + ("\\fB" + pageName(other) + "\\fR(1)");
  out << list << "\n";
}

}  // namespace

std::string pageName(const CLI::App* sub) {
  return sub == nullptr ? "zuved" : "zuved-" + sub->get_name();
}

std::string manualPage(const CLI::App& app, const CLI::App* sub, std::string_view version) {
  const CLI::App& cmd = sub == nullptr ? app : *sub;
  const std::string name = pageName(sub);
  // zuved's own description begins with its name: "zuved - reads ...".
  std::string summary = cmd.get_description();
  // The NAME section writes the name and dash itself, so they are cut here; otherwise they would
  // appear twice, and the description sentence would begin with them.
  if (sub == nullptr && summary.find(" - ") != std::string::npos)
    summary = summary.substr(summary.find(" - ") + 3);
  std::ostringstream out;
  // The first line is a roff comment and does not show. The empty date in .TH keeps the output
  // independent of the day it is made.
  out << ".\\\" Made by zuved _docs from the command's option definitions.\n"
      << ".TH " << upper(name) << " 1 \"\" \"zuved " << version << "\" \"User Commands\"\n"
      << ".SH NAME\n"
      << roff(name) << " \\- " << roff(summary) << "\n.SH SYNOPSIS\n"
      << synopsis(sub) << ".SH DESCRIPTION\n"
      << roff(sentence(summary)) << "\n";
  const FooterParts footer = splitFooter(cmd);
  if (!footer.notes.empty()) out << ".PP\n" << roff(footer.notes) << "\n";
  out << manualText(commandDefinition(sub == nullptr ? "" : sub->get_name()).manual);
  if (sub == nullptr) commandsSection(out, app);
  optionsSection(out, cmd);
  if (!footer.exitCodes.empty()) exitStatusSection(out, footer.exitCodes);
  examplesSection(out, app, sub == nullptr ? "" : sub->get_name());
  seeAlso(out, app, sub);
  return out.str();
}

}  // namespace zuved::cli::docs
