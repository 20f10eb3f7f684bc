#include <string>
#include <string_view>

#include "zuved/host_files.h"

namespace zuved {

std::string dataFileNameFor(std::string_view definitionName) {
  const size_t dot = definitionName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string name(definitionName.substr(0, dot + 1));
  name += "dbm";
  return name;
}

bool isAcceptableBareName(std::string_view name) noexcept {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

}  // namespace zuved
