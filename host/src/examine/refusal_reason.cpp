// The definition file the filter refused, read the examination's way to say why.
#include "zuved/examine/refusal_reason.h"

#include <filesystem>
#include <vector>

#include "zuved/ascii_case.h"
#include "zuved/examine/definition_facts.h"
#include "zuved/host_files.h"

namespace zuved::examine {
namespace {

// A data file named in place of its definition file is refused for
// whatever its first bytes hold; say what the likelier mistake is.
std::string dataFileHint(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::string data = zuved::dataFileNameFor(name);
  if (data.empty() || !sameIgnoringAsciiCase(name, data)) return "";
  return " (" + name + " is named like a data file: name its definition file)";
}

}  // namespace

std::string refusalMessage(const std::string& path, std::span<const uint8_t> definition,
                           uint64_t size, const CodePage& names) {
  std::vector<Finding> findings;
  const DefinitionFacts facts = examineDefinition(definition, size, names, findings);
  if (facts.openResult != 0) return path + ": " + facts.refusal + dataFileHint(path);
  return path +
         ": the filter refused the definition file, and zuved check finds no reason for it in the "
         "file" +
         dataFileHint(path);
}

}  // namespace zuved::examine
