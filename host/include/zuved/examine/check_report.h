// What the check of one database learns: the facts of both files, the
// library's own view, the code-page hint, and the findings drawn from them.
// `zuved check` shows it; the Python package gives its JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zuved/examine/facts.h"

namespace zuved::examine {

struct LibraryView {
  bool opened = false;
  std::optional<int32_t> openResult;  // the filter's open result, where known
  std::string error;                  // why the open failed
  std::string errorCode;              // the host library's code, as a word
  uint64_t delivered = 0;
  std::string end;     // "end-of-data" or "damaged"
  std::string reason;  // why reading ended, as the export tells it ("cut-record", ...)
  uint32_t stopOffset = 0;
  bool agrees = false;
  std::optional<uint64_t> firstDifference;  // where check and library part
  // A definition file refused for its field classes, opened again as
  // --lenient would: the open's result (0 opened), and why it failed.
  std::optional<int32_t> lenientOpenResult;
  std::string lenientError;
  uint32_t lenientClearedFields = 0;  // fields whose class it read as 0
};

struct CheckReport {
  std::string database;  // as named by the user
  bool readable = true;  // false: the definition file cannot be read at all
  std::string error;     // why not
  DefinitionFacts definition;
  DataFacts data;
  LibraryView library;
  CodePageHint codePage;
  std::vector<Finding> findings;

  bool sound() const;  // readable and no finding above a note
};

// The words both forms of the report use.
// "sound", "problems" or "unreadable".
const char* verdictOf(const CheckReport& report) noexcept;
// What a status byte means: "live", "deleted" or "end".
const char* statusMeaning(unsigned status) noexcept;
// "0x9B".
std::string hexByte(unsigned byte);

}  // namespace zuved::examine
