#include "value_names.h"

#include <string_view>

namespace zuved::cli::docs {

namespace {

struct ValueName {
  std::string_view command;  // empty: in every subcommand
  std::string_view option;   // the long name, or a positional's name
  std::string_view value;
};

// Where an option's values are a fixed set, the manual page lists the set
// itself; the name stands in --help before it.
constexpr ValueName kValueNames[] = {
    {"export", "--output", "PATH"},  // a file, or a directory for several
    {"", "--output", "FILE"},       {"", "--format", "FORMAT"},    {"", "--delimiter", "CHAR"},
    {"", "--null", "TEXT"},         {"", "--limit", "N"},          {"", "--columns", "NAMES"},
    {"", "--column", "NAME"},       {"", "--table", "NAME"},       {"", "--jobs", "N"},
    {"", "--threads", "N"},         {"", "--filter", "FILE"},      {"", "--encoding", "PAGE"},
    {"", "--dialect", "DIALECT"},   {"", "--sql", "DIALECT"},      {"", "--if-exists", "ACTION"},
    {"", "--dates", "FORM"},        {"", "--date-order", "ORDER"}, {"", "--century-pivot", "YY"},
    {"", "--man", "DIR"},           {"", "--completion", "FILE"},  {"", "DB", "FILE"},
    {"", "SCHEMA", "FILE"},         {"", "ROWS", "FILE"},          {"", "QUERY", "SQL"},
};

std::string_view nameOf(const CLI::App& command, const CLI::Option& option) {
  const std::string key =
      option.nonpositional() ? "--" + option.get_lnames().front() : option.get_name();
  for (const ValueName& v : kValueNames)
    if (v.option == key && (v.command.empty() || v.command == command.get_name())) return v.value;
  return {};
}

}  // namespace

void nameValues(CLI::App& app) {
  for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    for (CLI::Option* option : sub->get_options()) {
      if (option->get_expected_max() <= 0) continue;  // a flag
      if (option->nonpositional() && option->get_lnames().empty()) continue;
      const std::string_view name = nameOf(*sub, *option);
      if (!name.empty()) option->type_name(std::string(name));
    }
}

}  // namespace zuved::cli::docs
