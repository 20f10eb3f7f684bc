// Reads the refused definition file again, the check's way, to say why.
#include "check/refusal_reason.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "check/database_files.h"
#include "check/definition_check.h"
#include "zuved/host_files.h"

namespace zuved::cli::check {
namespace {

// Only these two codes make openFailureText look into the file; an error with another code keeps
// the text it came with.
bool isRefusal(const zuved::Error& error) {
  return error.code() == zuved::ErrorCode::NotDataEase ||
         error.code() == zuved::ErrorCode::DefinitionEmpty;
}

// A data file named in place of its definition file is refused for
// whatever its first bytes hold; say what the likelier mistake is.
std::string dataFileHint(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::string data = zuved::dataFileNameFor(name);
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  // When the data file name made from this name is the same name again, case aside, the user has
  // named the data file itself. The four-iterator form of std::equal also compares lengths, so a
  // name that is only a prefix of the other does not match.
  if (data.empty() || !std::equal(name.begin(), name.end(), data.begin(), data.end(),
                                  [&](char a, char b) { return lower(a) == lower(b); }))
    return "";
  return " (" + name + " is named like a data file: name its definition file)";
}

}  // namespace

std::string openFailureText(const zuved::Error& error, const CodePage& names) {
  const std::string& path = error.path();
  // Without a path there is nothing to read again, so the error keeps its own text.
  if (!isRefusal(error) || path.empty()) return error.what();
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  std::string readError;
  // If the file cannot be read now, that failure is returned in place of the refusal.
  if (!readFilePrefix(path, kDefinitionReadLimit, bytes, size, readError)) return readError;
  return openFailureText(error, bytes, size, names);
}

std::string openFailureText(const zuved::Error& error, std::span<const uint8_t> definition,
                            uint64_t size, const CodePage& names) {
  if (!isRefusal(error)) return error.what();
  const std::string& path = error.path();
  std::vector<Finding> findings;
  const DefinitionFacts facts = examineDefinition(definition, size, names, findings);
  // The findings are dropped here: the message needs only the facts, and a nonzero openResult is
  // what marks a reason as found.
  if (facts.openResult != 0) return path + ": " + facts.refusal + dataFileHint(path);
  return path +
         ": the filter refused the definition file, and zuved check finds no reason for it in the "
         "file" +
         dataFileHint(path);
}

}  // namespace zuved::cli::check
