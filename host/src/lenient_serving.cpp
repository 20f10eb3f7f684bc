// lenient_serving.cpp - a lenient open's definition file, served to the filter from memory with
// the field classes it refuses cleared.
#include "document_state.h"
#include "zuved/examine/database_files.h"
#include "zuved/examine/definition_facts.h"

namespace zuved {

// The open service still finds the data file where it is.
void Document::State::serveLeniently(std::vector<unsigned char> bytes, uint64_t size,
                                     std::string name) {
  identity.definition = bytes;
  identity.definitionSize = size;
  cleared = clearRefusedFieldClasses(bytes);
  servedBytes = std::move(bytes);
  servedSize = size;
  served = true;
  hostFile = openMemoryHostFile(servedBytes, service, std::move(name));
}

// Every position the filter reads lies within the examination's limit.
void Document::State::serveLenientlyFromDisk(std::string name) {
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  std::string error;
  if (!examine::readFilePrefix(definitionPath, examine::kDefinitionReadLimit, bytes, size, error))
    throw Error(ErrorCode::CannotOpenFile, definitionPath, error);
  serveLeniently(std::move(bytes), size, std::move(name));
}

}  // namespace zuved
