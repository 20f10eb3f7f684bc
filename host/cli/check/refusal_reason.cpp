// Reads the refused definition file again, the check's way, to say why.
#include "check/refusal_reason.h"

#include <vector>

#include "check/database_files.h"
#include "check/definition_check.h"

namespace zuved::cli::check {

std::string openFailureText(const zuved::Error &error, const CodePage &names) {
  if (error.code() != zuved::ErrorCode::NotDataEase && error.code() != zuved::ErrorCode::DefinitionEmpty)
    return error.what();
  const std::string &path = error.path();
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  std::string readError;
  if (path.empty()) return error.what();
  if (!readFilePrefix(path, kDefinitionReadLimit, bytes, size, readError)) return readError;
  std::vector<Finding> findings;
  const DefinitionFacts facts = examineDefinition(bytes, size, names, findings);
  if (facts.openResult != 0) return path + ": " + facts.refusal;
  return path + ": the filter refused the definition file, and zuved check finds no reason for it in the file";
}

}  // namespace zuved::cli::check
