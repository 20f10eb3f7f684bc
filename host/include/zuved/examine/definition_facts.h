// The definition file as the check reads it: the header's length words, the
// tables they locate, every field record, its name, choice list and mask, and
// the open as the library would make it, with the first reason it refuses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zuved/code_page.h"
#include "zuved/examine/facts.h"
#include "zuved/read_limits.h"

namespace zuved::examine {

// `bytes` is the file (or its first kDefinitionReadLimit bytes), `fileSize`
// its size on disk. Names in messages are shown through `names`.
DefinitionFacts examineDefinition(std::span<const uint8_t> bytes, uint64_t fileSize,
                                  const CodePage& names, std::vector<Finding>& findings);

// A field's name for messages: "field 3 "Status"" (or "field 3" when the
// name is empty or cannot be read).
std::string fieldLabel(const FieldFacts& field, const CodePage& names);

}  // namespace zuved::examine
