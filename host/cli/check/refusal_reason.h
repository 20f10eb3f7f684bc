// The message for a database the library refuses: the first reason the
// check finds in the definition file, in place of a generic text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "code_page.h"
#include "zuved/error.h"

namespace zuved::cli::check {

// For a refused definition file (empty, or not accepted): "<path>: <the
// first reason>", or a message saying that the check finds none. Any other
// error keeps its own message. Names are shown through `names`.
std::string openFailureText(const zuved::Error& error, const CodePage& names);

// The same for a definition file whose bytes are in hand (a database held
// in memory): `definition` is the file, or its first kDefinitionReadLimit
// bytes, and `size` its whole size.
std::string openFailureText(const zuved::Error& error, std::span<const uint8_t> definition,
                            uint64_t size, const CodePage& names);

}  // namespace zuved::cli::check
