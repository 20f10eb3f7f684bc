// format_help.cpp - the formats' entries put into words for the export's
// help and refusals.
#include "format_help.h"

#include <algorithm>
#include <vector>

#include "zuved/closest_names.h"

namespace zuved::cli {

using writers::FormatInfo;
using writers::FormatOption;
using writers::formats;

std::string formatsTaking(FormatOption option) {
  std::vector<std::string_view> names;
  for (const FormatInfo& f : formats())
    if (f.options.has(option)) names.push_back(f.name);
  std::string list;
  for (size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
  return list;
}

std::string formatOptionHelp(FormatOption option, std::string_view text) {
  return "for --format " + formatsTaking(option) + ": " + std::string(text);
}

std::string unknownFormat(std::string_view name) {
  std::vector<std::string> names;
  for (const FormatInfo& f : formats()) names.emplace_back(f.name);
  const std::vector<std::string> near = closestNames(name, names);
  const std::string refusal = "unknown format \"" + std::string(name) + "\"; ";
  if (near.empty()) return refusal + "the formats are " + orList(names);
  return refusal + "did you mean " + orList(near) + "?";
}

std::string formatHelp(std::string_view defaultFormat) {
  size_t width = 0;
  for (const FormatInfo& f : formats()) width = std::max(width, f.name.size());
  std::string help = "the output format (default " + std::string(defaultFormat) + "):";
  for (const FormatInfo& f : formats()) {
    help += "\n" + std::string(f.name) + std::string(width + 2 - f.name.size(), ' ') +
            std::string(f.description);
    if (f.severalTables) help += "; several databases into one file";
    if (f.needsFile) help += "; needs --output";
  }
  return help;
}

}  // namespace zuved::cli
