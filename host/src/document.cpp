// document.cpp - one database opened through the filter and its records streamed as typed rows.
#include "zuved/document.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>

#include "column_roles.h"
#include "document_registry.h"
#include "read_ending.h"
#include "record_assembly.h"
#include "zuved/error.h"
#include "zuved/examine/database_files.h"
#include "zuved/examine/definition_facts.h"
#include "zuved/examine/refusal_reason.h"

namespace zuved {
namespace {

ValueKind kindOf(uint16_t valueKind) {
  switch (valueKind) {
    case ZUVED_VALUE_INT32: return ValueKind::Int32;
    case ZUVED_VALUE_FLOAT4: return ValueKind::Float4;
    case ZUVED_VALUE_FLOAT8: return ValueKind::Float8;
    case ZUVED_VALUE_STRING: return ValueKind::String;
    default: return ValueKind::Other;
  }
}

}  // namespace

namespace detail {

// Everything one open document holds, reached from the output routines
// through the user words.
struct DocumentState {
  std::shared_ptr<const FilterLibrary> filter;
  const EntryPoints* e = nullptr;
  std::unique_ptr<DirectoryOpenService> ownService;
  OpenService* service = nullptr;
  const MemoryOpenService* memory = nullptr;  // a database in memory
  uint64_t pastEndBefore = 0;                 // the service's count when the read began
  HostFile* hostFile = nullptr;
  CharFile* charFile = nullptr;
  DocumentContext* ctx = nullptr;
  detail::UserWords words{};
  bool registered = false;
  bool opened = false;

  FilterInfo info{};
  std::vector<Column> columns;
  bool columnsEnded = false;
  std::string definitionPath;
  std::string dataPath;
  uint64_t dataSize = 0;
  std::optional<FileIdentity> dataIdentity;  // of the data file when opened
  examine::DefinitionFacts definition;       // read apart from the filter
  bool fieldFacts = false;                   // definition.fields: one per column
  // A lenient open: the definition file as served to the filter, its size
  // on disk, and what was changed in it.
  bool served = false;
  std::vector<unsigned char> servedBytes;
  uint64_t servedSize = 0;
  ClearedFieldClasses cleared;
  DatabaseIdentity identity;  // the definition file as read, the data file as opened

  RecordAssembly record;  // the record in hand
  RowSink* sink = nullptr;
  bool stop = false;
  uint32_t lastKind = 0;
  uint32_t damagedValues = 0;
  uint32_t delivered = 0;
  std::exception_ptr pending;

  ~DocumentState() { close(); }

  void close() noexcept {
    if (ctx != nullptr) {
      if (opened) e->streamClose(charFile, ctx);
      if (charFile != nullptr) {
        HostFile* back = nullptr;
        e->localDown(charFile, &back, ctx);
        charFile = nullptr;
        if (back != nullptr) hostFile = back;
      }
      e->freeProc(ctx);
      ctx = nullptr;
    }
    if (hostFile != nullptr) {
      closeHostFile(hostFile);
      hostFile = nullptr;
    }
    if (registered) {
      detail::unregisterDocument(words);
      registered = false;
    }
  }

  void onColumn(const ColumnInfo* info) {
    Column c;
    c.name.assign(info->name, strnlen(info->name, sizeof info->name));
    c.width = info->width;
    c.rawValueKind = info->valueKind;
    c.kind = kindOf(info->valueKind);
    c.numberFormat = info->numberFormat;
    c.extent = info->extent;
    c.numberFlag = info->numberFlag;
    columns.push_back(std::move(c));
  }

  void onValue(const void* value) noexcept { record.add(value, pending); }

  int32_t onBoundary(uint32_t kind, uint32_t position) noexcept {
    lastKind = kind;
    if (kind != ZUVED_BOUNDARY_RECORD) {
      // Never answer 0 here: the filter would meet the same end again and
      // again. Values already handed over belong to a damaged record.
      damagedValues = record.count();
      record.discard();
      return 1;
    }
    const std::span<const Value> values = record.finish();
    if (pending) return 1;
    Row row;
    row.index = delivered;
    row.position = position;
    row.values = values;
    ++delivered;
    bool more = true;
    try {
      more = sink == nullptr || sink->row(row);
    } catch (...) {
      pending = std::current_exception();
      more = false;
    }
    record.discard();
    if (!more) stop = true;
    return more ? 0 : 1;
  }

  ReadResult finishRead(uint32_t deliveredBefore) {
    sink = nullptr;
    const bool definitionEnded =
        service != nullptr && service->definitionReadsPastEnd() > pastEndBefore;
    if (pending) {
      auto p = pending;
      pending = nullptr;
      std::rethrow_exception(p);
    }
    ReadResult r;
    r.definitionEnded = definitionEnded;
    r.records = delivered - deliveredBefore;
    ZuvedPosition pos{};
    e->getData(&pos, ctx);
    r.recordCount = pos.recordCount;
    r.stopOffset = pos.recordPos;
    if (lastKind == ZUVED_BOUNDARY_RECORD) {
      r.end = ReadResult::End::Stopped;
    } else if (damagedValues > 0) {
      r.end = ReadResult::End::Damaged;
      r.damagedValues = damagedValues;
    } else {
      r.end = ReadResult::End::EndOfData;
    }
    if (service != nullptr && !service->lastResolvedPath().empty()) {
      dataPath = service->lastResolvedPath();
      dataSize = service->lastResolvedSize();
      dataIdentity = service->lastResolvedIdentity();
    }
    explainEnd(r);
    return r;
  }

  DataFileProbe probe() const {
    DataFileProbe p;
    p.path = memory != nullptr ? std::string() : dataPath;
    p.size = dataSize;
    p.identity = dataIdentity;
    p.recordLength =
        definition.recordLength > 0 ? static_cast<uint32_t>(definition.recordLength) : 0;
    p.service = service;
    return p;
  }

  void explainEnd(ReadResult& r) const { detail::explainEnd(r, probe()); }

  void beginRead(RowSink& s) {
    sink = &s;
    pastEndBefore = service != nullptr ? service->definitionReadsPastEnd() : 0;
    stop = false;
    lastKind = 0;
    damagedValues = 0;
    record.discard();
  }
};

}  // namespace detail

namespace {

using detail::DocumentState;

DocumentState* implOf(uint32_t user1, uint32_t user2) {
  return static_cast<DocumentState*>(detail::lookupDocument(user1, user2));
}

int32_t soBoundary(uint32_t kind, uint32_t position, uint32_t user1, uint32_t user2) {
  DocumentState* d = implOf(user1, user2);
  return d == nullptr ? 1 : d->onBoundary(kind, position);
}

int32_t soFieldValue(const void* value, uint32_t user1, uint32_t user2) {
  if (DocumentState* d = implOf(user1, user2)) d->onValue(value);
  return 0;
}

int32_t soColumnsBegin(uint32_t user1, uint32_t user2) {
  if (DocumentState* d = implOf(user1, user2)) d->columns.clear();
  return 0;
}

int32_t soColumn(const ColumnInfo* column, uint32_t user1, uint32_t user2) {
  DocumentState* d = implOf(user1, user2);
  if (d == nullptr || column == nullptr) return 0;
  try {
    d->onColumn(column);
  } catch (...) {
    if (!d->pending) d->pending = std::current_exception();
  }
  return 0;
}

int32_t soColumnsEnd(uint32_t user1, uint32_t user2) {
  if (DocumentState* d = implOf(user1, user2)) d->columnsEnded = true;
  return 0;
}

int32_t soSectionKind(uint32_t, uint32_t, uint32_t) { return 0; }
int32_t soSectionParameter(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

template <typename Fn>
ZuvedRoutine routine(Fn fn) {
  return reinterpret_cast<ZuvedRoutine>(fn);
}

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

// The code page names are shown through when the caller gives none.
const CodePage& namesOf(const OpenOptions& options) {
  static const CodePage kDefault = CodePage::load("cp437");
  return options.names != nullptr ? *options.names : kDefault;
}

// The definition file's bytes as the examination reads them: the file in
// memory, or the first kDefinitionReadLimit bytes on disk; false when they
// cannot be read.
bool definitionBytes(const DocumentState& d, std::vector<uint8_t>& bytes, uint64_t& size,
                     std::string& error) {
  if (d.served) {
    bytes = d.servedBytes;
    size = d.servedSize;
    return true;
  }
  if (d.memory != nullptr) {
    const std::vector<unsigned char>* held = d.memory->find(d.definitionPath);
    if (held == nullptr) {
      error = d.definitionPath + ": no such file in memory";
      return false;
    }
    size = held->size();
    bytes.assign(held->begin(), held->begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(
                                                    held->size(), examine::kDefinitionReadLimit)));
    return true;
  }
  return examine::readFilePrefix(d.definitionPath, examine::kDefinitionReadLimit, bytes, size,
                                 error);
}

// The lenient open's definition file: `bytes` with the field classes the
// filter refuses cleared, served from memory through the document's open
// service, which still finds the data file where it is.
void serveLeniently(DocumentState& d, std::vector<unsigned char> bytes, uint64_t size,
                    std::string name) {
  d.identity.definition = bytes;
  d.identity.definitionSize = size;
  d.cleared = clearRefusedFieldClasses(bytes);
  d.servedBytes = std::move(bytes);
  d.servedSize = size;
  d.served = true;
  d.hostFile = openMemoryHostFile(d.servedBytes, d.service, std::move(name));
}

// The refusal of a strict open, saying so where a lenient one (`replay`)
// opens the file.
template <class Replay>
Error withLenientHint(const Error& refusal, const OpenOptions& options, Replay&& replay) {
  if (options.lenient || refusal.code() != ErrorCode::NotDataEase) return refusal;
  OpenOptions lenient = options;
  lenient.lenient = true;
  try {
    if (!replay(lenient).clearedFieldClasses().any()) return refusal;
  } catch (const std::exception&) {
    return refusal;
  }
  return Error(refusal.code(), refusal.path(),
               std::string(refusal.what()) + " (zuved check explains; " + options.lenientName +
                   " reads it anyway)");
}

// A refused definition file is named with the first reason found in it;
// one that cannot be read again says why not.
std::string refusalMessage(const DocumentState& d, const OpenOptions& options) {
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  std::string error;
  if (!definitionBytes(d, bytes, size, error)) return error;
  return examine::refusalMessage(d.definitionPath, bytes, size, namesOf(options));
}

// What the field table tells beyond the columns; the fields describe the
// columns only when there is one per column.
void examineDefinition(DocumentState& d, const OpenOptions& options) {
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  std::string unread;
  if (!definitionBytes(d, bytes, size, unread)) return;
  std::vector<examine::Finding> findings;
  d.definition = examine::examineDefinition(bytes, size, namesOf(options), findings);
  d.fieldFacts = d.definition.fields.size() == d.columns.size();
  // A lenient open keeps the bytes on disk, not those served.
  if (!d.served) {
    d.identity.definition = std::move(bytes);
    d.identity.definitionSize = size;
  }
}

// Each column's role, and the date rule its dates and times are read by.
void describeColumns(DocumentState& d, const OpenOptions& options) {
  examineDefinition(d, options);
  detail::assignRoles(d.columns, d.fieldFacts ? &d.definition : nullptr);
  d.record.reset(d.columns, options.dateRule, options.dateParts, options.emptyAsNull);
}

std::unique_ptr<DocumentState> openWith(std::unique_ptr<DocumentState> d,
                                        const std::string& baseName, const std::string& directory,
                                        const OpenOptions& options) {
  const EntryPoints& e = *d->e;
  d->words = detail::registerDocument(d.get());
  d->registered = true;

  d->ctx = e.allocProc();
  if (d->ctx == nullptr)
    throw Error(ErrorCode::OutOfMemory, d->definitionPath, d->definitionPath + ": out of memory");
  e.localUp(d->hostFile, &d->charFile, d->ctx);
  if (d->charFile == nullptr)
    throw Error(ErrorCode::OutOfMemory, d->definitionPath, d->definitionPath + ": out of memory");
  // VwLocalUp has just reset every routine slot; ours go in after it.
  e.setSoRtn(SOBoundaryId, routine(&soBoundary), d->ctx);
  e.setSoRtn(SOFieldValueId, routine(&soFieldValue), d->ctx);
  e.setSoRtn(SOColumnsBeginId, routine(&soColumnsBegin), d->ctx);
  e.setSoRtn(SOColumnId, routine(&soColumn), d->ctx);
  e.setSoRtn(SOColumnsEndId, routine(&soColumnsEnd), d->ctx);
  e.setSoRtn(SOSectionKindId, routine(&soSectionKind), d->ctx);
  e.setSoRtn(SOSectionParameterId, routine(&soSectionParameter), d->ctx);
  e.setUser(d->words.slot, d->words.generation, d->ctx);

  // The bare name: the filter forms the data file's name from it and asks
  // for it beside the definition file.
  const int32_t result = e.streamOpen(d->charFile, 0, baseName.c_str(), &d->info, d->ctx);
  if (result != ZUVED_OPEN_OK) {
    ErrorCode code;
    std::string message =
        openFailureMessage(result, d->definitionPath, baseName, d->service, directory, code);
    if (code == ErrorCode::NotDataEase || code == ErrorCode::DefinitionEmpty)
      message = refusalMessage(*d, options);
    throw Error(code, d->definitionPath, message);
  }
  d->opened = true;
  d->dataPath = d->service->lastResolvedPath();
  d->dataSize = d->service->lastResolvedSize();
  d->dataIdentity = d->service->lastResolvedIdentity();
  if (d->memory == nullptr) d->identity.dataPath = d->dataPath;
  d->identity.dataFile = d->dataIdentity;
  d->identity.dataSize = d->dataSize;

  e.streamSection(d->charFile, d->ctx);
  if (d->pending) std::rethrow_exception(d->pending);
  if (!d->columnsEnded)
    throw Error(ErrorCode::NotDataEase, d->definitionPath,
                d->definitionPath + ": the field table cannot be read after the open");
  describeColumns(*d, options);
  return d;
}

}  // namespace

Document::Document(std::unique_ptr<detail::DocumentState> impl) : impl_(std::move(impl)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::openOnDisk(std::shared_ptr<const FilterLibrary> filter,
                              const std::filesystem::path& definitionPath,
                              const OpenOptions& options) {
  auto d = std::make_unique<DocumentState>();
  d->e = &filter->entries();
  d->filter = std::move(filter);
  d->definitionPath = definitionPath.string();
  std::string directory = definitionPath.parent_path().string();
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
    // Every position the filter reads lies within the examination's limit.
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    std::string error;
    if (!examine::readFilePrefix(d->definitionPath, examine::kDefinitionReadLimit, bytes, size,
                                 error))
      throw Error(ErrorCode::CannotOpenFile, d->definitionPath, error);
    serveLeniently(*d, std::move(bytes), size, definitionPath.filename().string());
  } else {
    std::string why;
    d->hostFile = openPosixHostFile(d->definitionPath, d->service, &why);
    if (d->hostFile == nullptr)
      throw Error(ErrorCode::CannotOpenFile, d->definitionPath,
                  d->definitionPath + ": cannot open: " + why);
  }
  return Document(openWith(std::move(d), definitionPath.filename().string(), directory, options));
}

Document Document::openInMemory(std::shared_ptr<const FilterLibrary> filter,
                                MemoryOpenService& database, const std::string& definitionName,
                                const OpenOptions& options) {
  auto d = std::make_unique<DocumentState>();
  d->e = &filter->entries();
  d->filter = std::move(filter);
  d->definitionPath = definitionName;
  d->service = &database;
  d->memory = &database;
  const std::vector<unsigned char>* held = database.find(definitionName);
  if (held != nullptr && options.lenient)
    serveLeniently(*d, *held, held->size(), definitionName);
  else
    d->hostFile = database.openFile(definitionName);
  if (d->hostFile == nullptr)
    throw Error(ErrorCode::CannotOpenFile, definitionName,
                definitionName + ": no such file in memory");
  // As on disk: the filter is given the entry, and the data file is found
  // in the definition file's directory.
  const size_t slash = definitionName.rfind('/');
  const std::string entry =
      slash == std::string::npos ? definitionName : definitionName.substr(slash + 1);
  const std::string directory = slash == std::string::npos ? "" : definitionName.substr(0, slash);
  return Document(openWith(std::move(d), entry, directory, options));
}

Document Document::open(std::shared_ptr<const FilterLibrary> filter,
                        const std::filesystem::path& definitionPath, const OpenOptions& options) {
  try {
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

const std::vector<Column>& Document::columns() const noexcept { return impl_->columns; }
const FilterInfo& Document::filterInfo() const noexcept { return impl_->info; }
const std::string& Document::definitionPath() const noexcept { return impl_->definitionPath; }
const std::string& Document::dataPath() const noexcept { return impl_->dataPath; }
uint64_t Document::dataFileSize() const noexcept { return impl_->dataSize; }
bool Document::checkUnchanged(ReadResult& result) const {
  if (result.reason != ReadResult::Reason::Stopped)
    return result.reason != ReadResult::Reason::DataFileChanged;
  return !detail::markChanged(result, impl_->probe());
}

const std::optional<FileIdentity>& Document::dataFileIdentity() const noexcept {
  return impl_->dataIdentity;
}

const DatabaseIdentity& Document::identity() const noexcept { return impl_->identity; }

void Document::requireSame(const DatabaseIdentity& first) const {
  const DatabaseChange change = first.compare(impl_->identity);
  if (change != DatabaseChange::None)
    throw databaseChangedError(impl_->definitionPath, change, first, impl_->identity);
}

void Document::requireUnchangedOnDisk() const {
  if (impl_->memory != nullptr) return;
  DatabaseIdentity now;
  const DatabaseChange change = impl_->identity.compareWithDisk(impl_->definitionPath, now);
  if (change != DatabaseChange::None)
    throw databaseChangedError(impl_->definitionPath, change, impl_->identity, now);
}

uint32_t Document::recordLength() const noexcept {
  return impl_->definition.recordLength > 0 ? static_cast<uint32_t>(impl_->definition.recordLength)
                                            : 0;
}
const examine::DefinitionFacts& Document::definition() const noexcept { return impl_->definition; }
bool Document::hasFieldFacts() const noexcept { return impl_->fieldFacts; }
const ClearedFieldClasses& Document::clearedFieldClasses() const noexcept { return impl_->cleared; }

ReadResult Document::read(RowSink& sink) {
  const uint32_t before = impl_->delivered;
  impl_->beginRead(sink);
  impl_->e->streamRead(impl_->charFile, impl_->ctx);
  return impl_->finishRead(before);
}

ReadResult Document::readAt(uint32_t offset, RowSink& sink) {
  const uint32_t before = impl_->delivered;
  impl_->beginRead(sink);
  impl_->e->streamReadRecord(impl_->charFile, offset, impl_->ctx);
  return impl_->finishRead(before);
}

void Document::setDateRule(const DateRule& rule) { impl_->record.setDateRule(rule); }
const DateRule& Document::dateRule() const noexcept { return impl_->record.dateRule(); }
void Document::setEmptyAsNull(bool emptyAsNull) { impl_->record.setEmptyAsNull(emptyAsNull); }
bool Document::emptyAsNull() const noexcept { return impl_->record.emptyAsNull(); }

ZuvedPosition Document::position() const {
  ZuvedPosition pos{};
  impl_->e->getData(&pos, impl_->ctx);
  return pos;
}

void Document::setPosition(const ZuvedPosition& position) {
  impl_->e->setData(&position, impl_->ctx);
}

}  // namespace zuved
