// What the manual pages and the completion read of the command's CLI11 tree:
// the subcommands a user sees, their options and positional arguments, and
// the values an option takes.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace zuved::cli::docs {

// The subcommands listed in --help, in their order (hidden ones left out).
std::vector<const CLI::App*> visibleSubcommands(const CLI::App& app);

// The named options of a subcommand, --help first, as --help lists them.
std::vector<const CLI::Option*> namedOptions(const CLI::App& cmd);

// The positional arguments of a subcommand, in order.
std::vector<const CLI::Option*> positionals(const CLI::App& cmd);

// "-f, --format" for an option.
std::string optionNames(const CLI::Option& option);

// Every name of an option, short and long, with their dashes.
std::vector<std::string> optionSpellings(const CLI::Option& option);

// Whether an option takes a value (a flag takes none).
bool takesValue(const CLI::Option& option);

// The values an option is checked to be one of (its flags::oneOf set), or none.
std::vector<std::string> allowedValues(const CLI::Option& option);

// The placeholder of an option's value: "TEXT", "N", "DIR|FILE".
std::string valueName(const CLI::Option& option);

// The footer of a subcommand split at "Exit codes:": what comes before it
// (keys, notes) and the exit codes themselves.
struct FooterParts {
  std::string notes;
  std::string exitCodes;
};
FooterParts splitFooter(const CLI::App& cmd);

}  // namespace zuved::cli::docs
