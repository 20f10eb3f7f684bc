// Errors of the host library: a code that says what kind of failure it was,
// and a message that names the file concerned.
#pragma once

#include <stdexcept>
#include <string>

namespace zuved {

enum class ErrorCode {
  FilterNotLoadable,  // dlopen or a symbol lookup failed
  NotTheFilter,       // the library loaded is not the "DataEase 4.x" filter
  CannotOpenFile,     // the definition file cannot be opened or read
  DefinitionEmpty,    // open result -3
  NotDataEase,        // open result -2, or the columns could not be read
  NoDataFile,         // open result -5
  OutOfMemory,        // the filter could not allocate its context or reader
  UnknownOpenResult,  // an open result the filter never documents
  DatabaseChanged,    // a later open found another database than the first one
};

// A short, fixed description of a code, for logs and tests.
const char* describe(ErrorCode code) noexcept;

class Error : public std::runtime_error {
 public:
  Error(ErrorCode code, std::string path, const std::string& message, std::string reason = {});
  ErrorCode code() const noexcept { return code_; }
  // One word for what was found, where the code has several causes
  // (DatabaseChanged: changeWord); empty otherwise.
  const std::string& reason() const noexcept { return reason_; }
  // The file the message is about (may be empty for filter errors).
  const std::string& path() const noexcept { return path_; }

 private:
  ErrorCode code_;
  std::string path_;
  std::string reason_;
};

}  // namespace zuved
