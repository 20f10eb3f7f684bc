// definition_examination.cpp - an open document's definition file read apart from the filter,
// and each column given its role from it.
#include <algorithm>

#include "column_roles.h"
#include "document_state.h"
#include "zuved/examine/database_files.h"
#include "zuved/examine/definition_facts.h"

namespace zuved {

const CodePage& namesShownIn(const OpenOptions& options) {
  static const CodePage kDefault = CodePage::load("cp437");
  return options.names != nullptr ? *options.names : kDefault;
}

// The file in memory, or the first kDefinitionReadLimit bytes on disk.
bool Document::State::definitionBytes(std::vector<uint8_t>& bytes, uint64_t& size,
                                      std::string& error) const {
  if (served) {
    bytes = servedBytes;
    size = servedSize;
    return true;
  }
  if (memory != nullptr) {
    const std::vector<unsigned char>* held = memory->find(definitionPath);
    if (held == nullptr) {
      error = definitionPath + ": no such file in memory";
      return false;
    }
    size = held->size();
    bytes.assign(held->begin(), held->begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(
                                                    held->size(), examine::kDefinitionReadLimit)));
    return true;
  }
  return examine::readFilePrefix(definitionPath, examine::kDefinitionReadLimit, bytes, size, error);
}

void Document::State::describeColumns(const OpenOptions& options) {
  // What the field table tells beyond the columns; the fields describe the
  // columns only when there is one per column.
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  std::string unread;
  if (definitionBytes(bytes, size, unread)) {
    std::vector<examine::Finding> findings;
    definition = examine::examineDefinition(bytes, size, namesShownIn(options), findings);
    fieldFacts = definition.fields.size() == columns.size();
    // A lenient open keeps the bytes on disk, not those served.
    if (!served) {
      identity.definition = std::move(bytes);
      identity.definitionSize = size;
    }
  }
  detail::assignRoles(columns, fieldFacts ? &definition : nullptr);
  record.reset(columns, options.dateRule, options.dateParts, options.emptyAsNull);
}

}  // namespace zuved
