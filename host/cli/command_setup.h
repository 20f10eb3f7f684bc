// What the subcommands load before they open a database, each failure told
// the same way: the --encoding code page and the filter library.
#pragma once

#include <memory>
#include <optional>

#include "commands.h"
#include "zuved/code_page.h"
#include "zuved/document.h"
#include "zuved/filter_library.h"

namespace zuved::cli {

// The code page --encoding names; nothing after printing why it is refused
// (a usage error).
std::optional<CodePage> loadCodePage(const CommonOptions& common);

// The filter --filter (or the default) names; null after printing why it
// cannot be loaded.
std::shared_ptr<const zuved::FilterLibrary> loadFilter(const CommonOptions& common);

// How info, schema and view open a database: names in messages through
// `names`, leniently with --lenient.
zuved::OpenOptions openOptionsFor(const CommonOptions& common, const CodePage& names);

// The lenient open's warning for `database` on stderr (whatever -q says),
// when it changed anything.
void warnIfLenient(const zuved::Document& doc, const std::string& database);

}  // namespace zuved::cli
