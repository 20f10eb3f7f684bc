// What the subcommands load before they open a database, each failure told
// the same way: the --encoding code page and the filter library.
#pragma once

#include <memory>
#include <optional>

#include "commands.h"
#include "zuved/code_page.h"
#include "zuved/filter_library.h"

namespace zuved::cli {

// The code page --encoding names; nothing after printing why it is refused
// (a usage error).
std::optional<CodePage> loadCodePage(const CommonOptions& common);

// The filter --filter (or the default) names; null after printing why it
// cannot be loaded.
std::shared_ptr<const zuved::FilterLibrary> loadFilter(const CommonOptions& common);

}  // namespace zuved::cli
