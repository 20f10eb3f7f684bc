// The hidden `zuved _docs` subcommand: writes the manual pages and the bash
// completion from the command's own option definitions, so that neither can
// drift from --help. The build runs it; it is not listed in --help.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace zuved::cli {

// Adds the hidden subcommand to `app`; once parsed, `run` writes what it was
// asked for from the subcommands registered on `app` by then.
void addDocsCommand(CLI::App& app, const std::string& version, std::function<int()>& run);

}  // namespace zuved::cli
