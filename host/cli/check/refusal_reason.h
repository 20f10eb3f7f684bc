// The message for a database the library refuses: the first reason the
// check finds in the definition file, in place of a generic text.
#pragma once

#include <string>

#include "code_page.h"
#include "zuved/error.h"

namespace zuved::cli::check {

// For a refused definition file (empty, or not accepted): "<path>: <the
// first reason>", or a message saying that the check finds none. Any other
// error keeps its own message. Names are shown through `names`.
std::string openFailureText(const zuved::Error &error, const CodePage &names);

}  // namespace zuved::cli::check
