/*
 * Registers a subcommand whose parse callback only stores an action in `run`; the files are
 * written when that action is called. It then writes the manual pages, followed by the completion
 * script, skipping whichever has an empty path. The first failure ends the run, and files written
 * before it stay.
 */
#include "docs_command.h"

#include <fstream>
#include <memory>
#include <string>

#include "bash_completion.h"
#include "command_tree.h"
#include "commands.h"
#include "exit_codes.h"
#include "format_registry.h"
#include "manual_pages.h"
#include "option_definitions.h"

namespace zuved::cli {

using writers::FormatInfo;
using writers::formats;

namespace {

struct DocsOptions {
  std::string manDir;
  std::string completionFile;
};

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a write that fails only then still shows in the test below.
  out.close();
  if (!out) printError("cannot write " + path);
  return static_cast<bool>(out);
}

int writeDocs(const CLI::App& app, const DocsOptions& options, const std::string& version) {
  try {
    if (!options.manDir.empty()) {
      // The null entry stands for zuved's own page, zuved.1.
      std::vector<const CLI::App*> pages{nullptr};
      for (const CLI::App* sub : docs::visibleSubcommands(app)) pages.push_back(sub);
      for (const CLI::App* sub : pages)
        if (!writeFile(options.manDir + "/" + docs::pageName(sub) + ".1",
                       docs::manualPage(app, sub, version)))
          return kExitCannotOpen;
    }
    if (!options.completionFile.empty()) {
      std::vector<std::string_view> names;
      for (const FormatInfo& f : formats()) names.push_back(f.name);
      if (!writeFile(options.completionFile, docs::bashCompletion(app, names)))
        return kExitCannotOpen;
    }
  } catch (const std::exception& e) {
    // An example naming an option its subcommand lacks arrives here as an exception.
    printError(e.what());
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace

void addDocsCommand(CLI::App& app, const std::string& version, std::function<int()>& run) {
  // Shared, because parsing fills the options after this function has returned and the stored
  // action reads them later still.
  auto options = std::make_shared<DocsOptions>();
  CLI::App* docsCmd = app.add_subcommand("_docs", "write the manual pages and the completion");
  docsCmd->group("");  // not listed in --help
  flags::add(docsCmd, flags::manDirectory(), options->manDir);
  flags::add(docsCmd, flags::completionFile(), options->completionFile);
  docsCmd->callback([&app, &run, options, version] {
    run = [&app, options, version] { return writeDocs(app, *options, version); };
  });
}

}  // namespace zuved::cli
