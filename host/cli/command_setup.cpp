// Loading the code page and the filter for a subcommand, failures told once.
#include "command_setup.h"

#include <stdexcept>
#include <string>

#include "zuved/error.h"

namespace zuved::cli {

std::optional<CodePage> loadCodePage(const CommonOptions& common) {
  try {
    // Only std::invalid_argument becomes a usage message; an exception of another type passes on
    // to the caller.
    return CodePage::load(common.encoding);
  } catch (const std::invalid_argument& err) {
    printError(std::string("--encoding: ") + err.what());
    return std::nullopt;
  }
}

std::shared_ptr<const zuved::FilterLibrary> loadFilter(const CommonOptions& common) {
  try {
    // locate and load share one try, so a zuved::Error from either is printed and gives null.
    return zuved::FilterLibrary::load(zuved::FilterLibrary::locate(common.filterPath));
  } catch (const zuved::Error& err) {
    printError(err.what());
    return nullptr;
  }
}

zuved::OpenOptions openOptionsFor(const CommonOptions& common, const CodePage& names) {
  // The options get the address of the caller's code page; no copy is made here.
  zuved::OpenOptions options(&names);
  options.lenient = common.lenient;
  return options;
}

void warnIfLenient(const zuved::Document& doc, const std::string& database) {
  const std::string warning = zuved::lenientWarning(database, doc.clearedFieldClasses());
  // An empty text means there is nothing to tell, so no line is printed.
  if (!warning.empty()) printError(warning);
}

}  // namespace zuved::cli
