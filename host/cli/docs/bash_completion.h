// The bash completion script, made from the command's CLI11 tree: the
// subcommands, each one's options, the values of those checked against a
// set, the formats, code pages, and file names (the definition files first
// where a database is asked for).
#pragma once

#include <CLI/CLI.hpp>
#include <span>
#include <string>
#include <string_view>

namespace zuved::cli::docs {

std::string bashCompletion(const CLI::App& app, std::span<const std::string_view> formats);

}  // namespace zuved::cli::docs
