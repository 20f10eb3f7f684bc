// Why the filter refused a definition file, in plain words: the first reason
// the examination finds, in the order the filter reads the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "zuved/code_page.h"

namespace zuved::examine {

// "<path>: <the first reason>" for a definition file the filter refused
// (empty, or not accepted), or a message saying that none is found in the
// file. `definition` is the file, or its first kDefinitionReadLimit bytes,
// and `size` its whole size; names are shown through `names`.
std::string refusalMessage(const std::string& path, std::span<const uint8_t> definition,
                           uint64_t size, const CodePage& names);

}  // namespace zuved::examine
