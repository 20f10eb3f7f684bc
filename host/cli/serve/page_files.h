// The page's files (host/cli/serve/page), built into the binary: the server
// answers for these paths only, and reads nothing from disk to do it.
#pragma once

#include <span>
#include <string_view>

namespace zuved::cli::serve {

struct PageFile {
  std::string_view path;         // "/app.js"
  std::string_view contentType;  // "text/javascript; charset=utf-8"
  std::string_view bytes;
};

std::span<const PageFile> pageFiles();

}  // namespace zuved::cli::serve
