// document_open.cpp - a database opened through the filter, on disk or in memory, strictly or
// leniently.
#include <exception>
#include <system_error>

#include "document_state.h"

namespace zuved {

// Opens a database through the filter, from a path or from a MemoryOpenService, and returns it as
// a Document. Each open overload calls its worker, which fills a State with the filter, a service
// and a host file and then runs State::open: connect, open the stream, note the data file, receive
// the columns, describe them. An Error on the way goes through withLenientHint, which is given a
// callback that repeats the open with other options. A unique_ptr owns the State until the end, so
// a throw also closes it.
void Document::State::open(const std::string& baseName, const std::string& directory,
                           const OpenOptions& options) {
  connect();
  // The bare name: the filter forms the data file's name from it and asks
  // for it beside the definition file.
  const int32_t result = e->streamOpen(charFile, 0, baseName.c_str(), &info, ctx);
  if (result != ZUVED_OPEN_OK) {
    ErrorCode code;
    std::string message =
        openFailureMessage(result, definitionPath, baseName, service, directory, code);
    // For these two codes the result alone says too little, so the message is built afresh from
    // what the definition file holds.
    if (code == ErrorCode::NotDataEase || code == ErrorCode::DefinitionEmpty)
      message = refusalMessage(options);
    throw Error(code, definitionPath, message);
  }
  opened = true;
  // The service reports on its latest resolution, so these are taken right after the stream open,
  // which made it look for the data file.
  dataPath = service->lastResolvedPath();
  dataSize = service->lastResolvedSize();
  dataIdentity = service->lastResolvedIdentity();
  // For a database in memory the identity's path stays empty, and databaseChangedError then says
  // just "its data file".
  if (memory == nullptr) identity.dataPath = dataPath;
  identity.dataFile = dataIdentity;
  identity.dataSize = dataSize;

  // The filter calls the column routines during this call. An exception raised in them waits in
  // pending until the filter has returned, and it is rethrown before the columnsEnded check so
  // that the first cause is the one reported.
  e->streamSection(charFile, ctx);
  if (pending) std::rethrow_exception(pending);
  if (!columnsEnded)
    throw Error(ErrorCode::NotDataEase, definitionPath,
                definitionPath + ": the field table cannot be read after the open");
  // Comes last because it compares the number of fields with the number of columns, which is final
  // only now.
  describeColumns(options);
}

Document Document::openOnDisk(std::shared_ptr<const FilterLibrary> filter,
                              const std::filesystem::path& definitionPath,
                              const OpenOptions& options) {
  auto d = std::make_unique<State>();
  // The entry points must be taken before the next line moves filter away and leaves it null. They
  // stay valid because the State keeps the library alive.
  d->e = &filter->entries();
  d->filter = std::move(filter);
  d->definitionPath = definitionPath.string();
  std::string directory = definitionPath.parent_path().string();
  // A path such as "orders" has an empty parent, which stands for the current directory.
  if (directory.empty()) directory = ".";
  try {
    d->ownService = std::make_unique<DirectoryOpenService>(directory);
  } catch (const std::system_error& err) {
    throw Error(ErrorCode::CannotOpenFile, d->definitionPath,
                d->definitionPath + ": cannot open its directory: " + err.code().message());
  }
  d->service = d->ownService.get();
  // Taken before the filter reads it: a file swapped in between is told
  // by the next look, which finds another file than this.
  d->identity.definitionFile = identityOfPath(d->definitionPath);
  if (options.lenient) {
    d->serveLenientlyFromDisk(definitionPath.filename().string());
  } else {
    std::string why;
    d->hostFile = openPosixHostFile(d->definitionPath, d->service, &why);
    if (d->hostFile == nullptr)
      throw Error(ErrorCode::CannotOpenFile, d->definitionPath,
                  d->definitionPath + ": cannot open: " + why);
  }
  d->open(definitionPath.filename().string(), directory, options);
  return Document(std::move(d));
}

Document Document::openInMemory(std::shared_ptr<const FilterLibrary> filter,
                                MemoryOpenService& database, const std::string& definitionName,
                                const OpenOptions& options) {
  auto d = std::make_unique<State>();
  d->e = &filter->entries();
  d->filter = std::move(filter);
  d->definitionPath = definitionName;
  // Both are plain pointers, so the caller's service must outlive the document. A non-null memory
  // is also what tells other methods that there are no files on disk.
  d->service = &database;
  d->memory = &database;
  const std::vector<unsigned char>* held = database.find(definitionName);
  if (held != nullptr && options.lenient)
    d->serveLeniently(*held, held->size(), definitionName);
  else
    d->hostFile = database.openFile(definitionName);
  if (d->hostFile == nullptr)
    throw Error(ErrorCode::CannotOpenFile, definitionName,
                definitionName + ": no such file in memory");
  // As on disk: the filter is given the entry, and the data file is found
  // in the definition file's directory.
  const size_t slash = definitionName.rfind('/');
  // "a/b" gives the entry "b" and the directory "a"; a name without a slash is the entry itself,
  // with an empty directory.
  const std::string entry =
      slash == std::string::npos ? definitionName : definitionName.substr(slash + 1);
  const std::string directory = slash == std::string::npos ? "" : definitionName.substr(0, slash);
  d->open(entry, directory, options);
  return Document(std::move(d));
}

Document Document::open(std::shared_ptr<const FilterLibrary> filter,
                        const std::filesystem::path& definitionPath, const OpenOptions& options) {
  try {
    // filter is copied here and not moved, because the callback below may need it for a second
    // open.
    return openOnDisk(filter, definitionPath, options);
  } catch (const Error& refusal) {
    throw withLenientHint(refusal, options, [&](const OpenOptions& lenient) {
      return openOnDisk(filter, definitionPath, lenient);
    });
  }
}

Document Document::open(std::shared_ptr<const FilterLibrary> filter, MemoryOpenService& database,
                        const std::string& definitionName, const OpenOptions& options) {
  try {
    return openInMemory(filter, database, definitionName, options);
  } catch (const Error& refusal) {
    throw withLenientHint(refusal, options, [&](const OpenOptions& lenient) {
      return openInMemory(filter, database, definitionName, lenient);
    });
  }
}

}  // namespace zuved
