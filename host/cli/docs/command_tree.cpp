/*
 * Answers questions about a CLI11 command tree without changing it. The first functions pick
 * subcommands or options out of an App, and the rest turn one option or one footer into text.
 * valueName builds on allowedValues, which depends on how CLI11 spells a check in a type name. The
 * pointers returned belong to the tree, so the App must outlive them.
 */
#include "command_tree.h"

#include <algorithm>

namespace zuved::cli::docs {

std::vector<const CLI::App*> visibleSubcommands(const CLI::App& app) {
  std::vector<const CLI::App*> out;
  // Called without a filter, get_subcommands gives only those parsed from the command line; this
  // filter asks for the registered ones. An empty group marks a hidden one.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    if (!sub->get_group().empty()) out.push_back(sub);
  return out;
}

std::vector<const CLI::Option*> namedOptions(const CLI::App& cmd) {
  return cmd.get_options([](const CLI::Option* o) { return o->nonpositional(); });
}

std::vector<const CLI::Option*> positionals(const CLI::App& cmd) {
  return cmd.get_options([](const CLI::Option* o) { return !o->nonpositional(); });
}

std::vector<std::string> optionSpellings(const CLI::Option& option) {
  std::vector<std::string> out;
  for (const std::string& s : option.get_snames()) out.push_back("-" + s);
  for (const std::string& l : option.get_lnames()) out.push_back("--" + l);
  return out;
}

std::string optionNames(const CLI::Option& option) {
  std::string out;
  for (const std::string& s : optionSpellings(option)) out += (out.empty() ? "" : ", ") + s;
  return out;
}

bool takesValue(const CLI::Option& option) { return option.get_expected_max() > 0; }

std::vector<std::string> allowedValues(const CLI::Option& option) {
  // CLI11 appends each check's description to the type name; a
  // flags::oneOf check's is the set, "{sqlite,postgres}".
  const std::string type = option.get_type_name();
  // "TEXT:{sqlite,postgres}" gives the list "sqlite,postgres". Without ":{" the second search
  // starts at npos and finds nothing either.
  const size_t open = type.find(":{");
  const size_t close = type.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return {};
  std::vector<std::string> values;
  std::string list = type.substr(open + 2, close - open - 2);
  for (size_t start = 0; start <= list.size();) {
    // Capping at the list's size lets the last value, which no comma follows, be cut like the
    // others; start then passes the end.
    size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) values.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return values;
}

std::string valueName(const CLI::Option& option) {
  std::vector<std::string> values = allowedValues(option);
  if (!values.empty()) {
    std::string out;
    for (const std::string& v : values) out += (out.empty() ? "" : "|") + v;
    return out;
  }
  std::string type = option.get_type_name();
  type = type.substr(0, type.find(':'));
  if (type == "UINT" || type == "INT") return "N";
  return type.empty() ? "VALUE" : type;
}

FooterParts splitFooter(const CLI::App& cmd) {
  const std::string footer = cmd.get_footer();
  const size_t at = footer.find("Exit codes:");
  if (at == std::string::npos) return {footer, ""};
  std::string notes = footer.substr(0, at);
  while (!notes.empty() && notes.back() == '\n') notes.pop_back();
  // The length skipped includes the blank after the colon, which the search above does not ask
  // for.
  return {notes, footer.substr(at + std::string("Exit codes: ").size())};
}

}  // namespace zuved::cli::docs
