// The manual pages, in roff, made from the command's CLI11 tree: zuved(1)
// and zuved-<subcommand>(1) for each subcommand listed in --help.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

namespace zuved::cli::docs {

// The page of `sub`, or zuved(1) itself when `sub` is null. Throws
// std::runtime_error when an example names an option the subcommand lacks.
std::string manualPage(const CLI::App& app, const CLI::App* sub, std::string_view version);

// "zuved" or "zuved-export": the page's name.
std::string pageName(const CLI::App* sub);

}  // namespace zuved::cli::docs
