// The whole check of one database: both files read through the format's own
// description, the library's view beside them, and the findings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "zuved/code_page.h"
#include "zuved/document.h"
#include "zuved/error.h"
#include "zuved/examine/check_report.h"
#include "zuved/examine/code_page_hint.h"

namespace zuved::examine {

struct DatabaseInput {
  std::string name;                     // as the user named it
  std::span<const uint8_t> definition;  // the file, or its first part
  uint64_t definitionSize = 0;          // its size on disk
  std::FILE* data = nullptr;            // null: no data file was found
  uint64_t dataSize = 0;
  std::string dataPath;       // as resolved
  std::string dataLookedFor;  // the name looked for, for messages
  std::string dataError;      // non-empty: the data file is there but cannot be opened
  // Opens the database through the library; throws zuved::Error when it is
  // refused. Empty: the library's view is not taken.
  std::function<zuved::Document()> openThroughLibrary;
  // The same as --lenient opens it; empty: not tried.
  std::function<zuved::Document()> openLeniently;
};

CheckReport checkDatabase(const DatabaseInput& input, const CodePage& names,
                          const CodePageCandidates& candidates);

// The check of the database whose definition file is `database` on disk,
// opened through `filter` (null: without the library's view), names shown
// in `names`. A definition file that cannot be read gives an unreadable
// report; never throws for the database's sake.
CheckReport checkDatabaseOnDisk(const std::string& database, const CodePage& names,
                                const CodePageCandidates& candidates,
                                std::shared_ptr<const FilterLibrary> filter);

// The report as one line of JSON, the form `zuved check --json` prints: an
// object whose keys are stable (zuved-check(1) lists them), text in UTF-8 with
// bytes that are not UTF-8 replaced.
std::string checkReportJson(const CheckReport& report, const CodePage& names);

// A word for each error code of the host library, for the JSON form.
const char* errorCodeWord(zuved::ErrorCode code) noexcept;

}  // namespace zuved::examine
