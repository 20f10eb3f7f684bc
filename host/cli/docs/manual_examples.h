// The examples section of each manual page. They are prose, not option
// definitions; the page maker refuses an example naming an option that its
// subcommand does not have, so a renamed option cannot leave one behind.
#pragma once

#include <span>
#include <string_view>

namespace zuved::cli::docs {

struct Example {
  std::string_view command;  // as typed
  std::string_view what;     // what it does
};

// The examples of a subcommand ("" for zuved itself); none for an unknown one.
std::span<const Example> examplesOf(std::string_view subcommand);

}  // namespace zuved::cli::docs
