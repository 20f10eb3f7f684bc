// Reads the refused definition file again, the check's way, to say why.
#include "check/refusal_reason.h"

#include <vector>

#include "check/database_files.h"
#include "check/definition_check.h"

namespace zuved::cli::check {
namespace {

bool isRefusal(const zuved::Error& error) {
  return error.code() == zuved::ErrorCode::NotDataEase ||
         error.code() == zuved::ErrorCode::DefinitionEmpty;
}

}  // namespace

std::string openFailureText(const zuved::Error& error, const CodePage& names) {
  const std::string& path = error.path();
  if (!isRefusal(error) || path.empty()) return error.what();
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  std::string readError;
  if (!readFilePrefix(path, kDefinitionReadLimit, bytes, size, readError)) return readError;
  return openFailureText(error, bytes, size, names);
}

std::string openFailureText(const zuved::Error& error, std::span<const uint8_t> definition,
                            uint64_t size, const CodePage& names) {
  if (!isRefusal(error)) return error.what();
  const std::string& path = error.path();
  std::vector<Finding> findings;
  const DefinitionFacts facts = examineDefinition(definition, size, names, findings);
  if (facts.openResult != 0) return path + ": " + facts.refusal;
  return path +
         ": the filter refused the definition file, and zuved check finds no reason for it in the "
         "file";
}

}  // namespace zuved::cli::check
