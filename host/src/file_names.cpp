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
    if (c == '/' || c == '\0') return false;
  return true;
}

namespace {

// What the filter keeps of a name it asks for beside the reference: the
// part after the last '\\', '/' or ':', unless that is the first character.
std::string_view barePartOf(std::string_view name) {
  for (size_t i = name.size(); i-- > 1;)
    if (name[i] == '\\' || name[i] == '/' || name[i] == ':') return name.substr(i + 1);
  return name;
}

}  // namespace

std::string entryAskedFor(std::string_view referenceEntry, std::string_view bareName) {
  const std::string data = dataFileNameFor(referenceEntry);
  if (!data.empty() && data != bareName && barePartOf(data) == bareName) return data;
  return std::string(bareName);
}

}  // namespace zuved
