// file_names.cpp - the data file's name for the host library (empty when the
// definition file's name has none), and which bare names the open service takes.
#include <string>
#include <string_view>

#include "database_format.h"
#include "zuved/host_files.h"

namespace zuved {

std::string dataFileNameFor(std::string_view definitionName) {
  const int64_t dot = format::dataNameStop(definitionName.data(), definitionName.size());
  if (dot < 0) return {};
  std::string name(definitionName.substr(0, static_cast<size_t>(dot) + 1));
  name += format::kDataExtension;
  return name;
}

bool isAcceptableBareName(std::string_view name) noexcept {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

}  // namespace zuved
