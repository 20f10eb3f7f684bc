// open_refusal.cpp - the words of a refused open: the filter's result, the first reason found in
// the definition file, and whether a lenient open would read it.
#include <exception>

#include "document_state.h"
#include "zuved/examine/refusal_reason.h"

namespace zuved {

// Picks the message by the filter's result and sets `code` in each case, so the caller's value is
// always overwritten.
std::string openFailureMessage(int32_t result, const std::string& path, const std::string& baseName,
                               const OpenService* service, const std::string& directory,
                               ErrorCode& code) {
  switch (result) {
    case ZUVED_OPEN_EMPTY:
      code = ErrorCode::DefinitionEmpty;
      return path + ": the definition file is empty or its header cannot be read";
    case ZUVED_OPEN_NOT_DATAEASE:
      code = ErrorCode::NotDataEase;
      return path + ": not a \"DataEase 4.x\" definition file, or its field table is damaged";
    case ZUVED_OPEN_NO_DATA_FILE: {
      code = ErrorCode::NoDataFile;
      const std::string dataName = dataFileNameFor(baseName);
      if (dataName.empty())
        return path + ": no data file name can be formed, since the name has no extension";
      // An errno kept by the service means that a data file was there to try but did not open;
      // without one, the message tells which name was looked for.
      if (service != nullptr && service->lastOpenErrno() != 0)
        return path + ": its data file " + service->lastUnopenedPath() +
               " cannot be opened: " + service->lastOpenFailure();
      std::string message = path + ": no data file beside it: looked for " + dataName;
      if (!directory.empty()) message += " in " + directory;
      message += " (also ignoring case)";
      return message;
    }
    default:
      code = ErrorCode::UnknownOpenResult;
      return path + ": the filter refused the file with the unknown result " +
             std::to_string(result);
  }
}

// Finds out whether a lenient open would help by doing one through `replay`. The refusal comes
// back unchanged unless it is NotDataEase from an open that was not lenient already.
Error withLenientHint(const Error& refusal, const OpenOptions& options,
                      const std::function<Document(const OpenOptions&)>& replay) {
  if (options.lenient || refusal.code() != ErrorCode::NotDataEase) return refusal;
  OpenOptions lenient = options;
  lenient.lenient = true;
  try {
    // Opening is not enough: the hint is added only when field classes were cleared, since
    // otherwise leniency changed nothing in the file.
    if (!replay(lenient).clearedFieldClasses().any()) return refusal;
  } catch (const std::exception&) {
    // A failure of the trial open is dropped, so the caller still sees the first refusal.
    return refusal;
  }
  // Code and path stay those of the refusal; only the text grows.
  return Error(refusal.code(), refusal.path(),
               std::string(refusal.what()) + " (zuved check explains; " + options.lenientName +
                   " reads it anyway)");
}

// One that cannot be read again says why not.
std::string Document::State::refusalMessage(const OpenOptions& options) const {
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  std::string error;
  // When the bytes cannot be had there is nothing to examine, and the reading error becomes the
  // message.
  if (!definitionBytes(bytes, size, error)) return error;
  return examine::refusalMessage(definitionPath, bytes, size, namesShownIn(options));
}

}  // namespace zuved
