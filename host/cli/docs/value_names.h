// The names of the values the options take, as --help and the manual pages
// show them ("--limit N", "--output FILE"), in place of the parser's own
// type names ("TEXT", "UINT").
#pragma once

#include <CLI/CLI.hpp>

namespace zuved::cli::docs {

// Names the value of every option and positional of every subcommand that
// takes one; an option of one name takes the same kind of value in each.
void nameValues(CLI::App& app);

}  // namespace zuved::cli::docs
