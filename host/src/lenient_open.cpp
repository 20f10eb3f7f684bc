// lenient_open.cpp - field classes the filter refuses, cleared in the bytes
// served to it, and the warning that says so.
#include "zuved/lenient_open.h"

#include <algorithm>

#include "database_format.h"

namespace zuved {
namespace {

namespace fmt = zuved::format;

// "128 to 138", "5, 7, 128 to 130": runs of consecutive classes joined.
std::string classList(const std::vector<uint8_t>& classes) {
  std::string text;
  for (size_t i = 0; i < classes.size();) {
    // Grows the run while the next class is exactly one higher, which needs the list in ascending
    // order without repeats.
    size_t last = i;
    while (last + 1 < classes.size() && classes[last + 1] == classes[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(classes[i]);
    // A run of two is written as a pair and only a longer one as a span: 5, 6 gives "5, 6", while
    // 5, 6, 7 gives "5 to 7".
    if (last > i) text += (last == i + 1 ? ", " : " to ") + std::to_string(classes[last]);
    i = last + 1;
  }
  return text;
}

}  // namespace

// Edits the caller's bytes in place. When the walk to the field table fails, nothing has been
// written and the result is empty.
ClearedFieldClasses clearRefusedFieldClasses(std::span<uint8_t> definition) {
  ClearedFieldClasses cleared;
  const fmt::DefinitionBytes bytes{definition};
  fmt::DefinitionLayout layout;
  if (!fmt::walkToFieldTable(layout, bytes)) return cleared;
  for (int32_t index = 0; index < layout.fieldCount; ++index) {
    const uint32_t pos = fmt::fieldRecordPos(static_cast<uint32_t>(index));
    // A record that doesn't fit in the bytes ends the pass; fields already cleared stay cleared
    // and counted.
    if (!bytes.holds(pos, fmt::kFieldRecordSize)) break;
    uint8_t& fieldClass = definition[pos + fmt::kFieldClassAt];
    if (fieldClass <= fmt::kFieldClassMaxAccepted) continue;
    // Each class is listed once though each field is counted: classes 128, 128, 130 give three
    // fields and two classes.
    if (std::find(cleared.classes.begin(), cleared.classes.end(), fieldClass) ==
        cleared.classes.end())
      cleared.classes.push_back(fieldClass);
    fieldClass = 0;
    ++cleared.fields;
  }
  // Classes were gathered in field order; classList joins neighbours into runs only when they are
  // sorted.
  std::sort(cleared.classes.begin(), cleared.classes.end());
  return cleared;
}

std::string lenientWarning(const std::string& database, const ClearedFieldClasses& cleared) {
  if (!cleared.any()) return "";
  const bool one = cleared.fields == 1;
  return database + ": read leniently: " + std::to_string(cleared.fields) +
         (one ? " field carries " : " fields carry ") +
         (cleared.classes.size() == 1 ? "field class " : "field classes ") +
         classList(cleared.classes) + ", which the filter refuses (it reads 0 to " +
         std::to_string(fmt::kFieldClassMaxAccepted) + "); " + (one ? "it was" : "they were") +
         " read as 0 (the file on disk is unchanged)";
}

}  // namespace zuved
