// Each subcommand of zuved defined once: its name, its line in --help, and
// what its manual page says beyond its options (in the plain forms that
// docs/manual_text.h reads). The options are in option_definitions.h, the
// notes and exit codes of --help in each subcommand's footer.
#pragma once

#include <span>
#include <string_view>

namespace zuved::cli {

struct CommandDefinition {
  std::string_view name;     // "export"; empty for zuved itself
  std::string_view summary;  // its line in --help, and its manual page's name line
  std::string_view manual;   // the rest of its manual page's description
};

std::span<const CommandDefinition> commandDefinitions();

// The definition of `name` (empty: zuved itself); throws std::out_of_range
// for a name that is no subcommand.
const CommandDefinition& commandDefinition(std::string_view name);

}  // namespace zuved::cli
