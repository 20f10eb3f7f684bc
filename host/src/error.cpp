// error.cpp - the host library's error kinds and messages.
#include "zuved/error.h"

namespace zuved {

// The switch has no default, so a compiler that warns about unhandled enumerators can name a new
// ErrorCode that still lacks its text; a value outside the enumeration reaches the last return.
// Each text is a string literal, so the pointer stays valid for the whole run.
const char* describe(ErrorCode code) noexcept {
  switch (code) {
    case ErrorCode::FilterNotLoadable: return "the filter library cannot be loaded";
    case ErrorCode::NotTheFilter: return "the library is not the \"DataEase 4.x\" filter";
    case ErrorCode::CannotOpenFile: return "the file cannot be opened";
    case ErrorCode::DefinitionEmpty:
      return "the definition file is empty or its header cannot be read";
    case ErrorCode::NotDataEase:
      return "not a \"DataEase 4.x\" definition file, or its field table is damaged";
    case ErrorCode::NoDataFile: return "no data file beside the definition file";
    case ErrorCode::OutOfMemory: return "out of memory";
    case ErrorCode::UnknownOpenResult: return "the filter gave an unknown open result";
    case ErrorCode::DatabaseChanged: return "the database changed since it was opened";
  }
  return "unknown error";
}

// what() gives `message` as passed in, without the code, path or reason worked into it.
Error::Error(ErrorCode code, std::string path, const std::string& message, std::string reason)
    : std::runtime_error(message),
      code_(code),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

}  // namespace zuved
