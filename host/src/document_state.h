// document_state.h - what one open document holds, shared by the files that
// open it, drive the filter through it and end its reads.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document_registry.h"
#include "read_ending.h"
#include "record_assembly.h"
#include "zuved/document.h"
#include "zuved/error.h"

namespace zuved {

// Everything one open document holds, reached from the output routines
// through the user words.
struct Document::State {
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

  detail::RecordAssembly record;  // the record in hand
  RowSink* sink = nullptr;
  bool stop = false;
  uint32_t lastKind = 0;
  uint32_t damagedValues = 0;
  uint32_t delivered = 0;
  std::exception_ptr pending;

  // ---- The filter session (filter_session.cpp) ------------------------------

  ~State() { close(); }
  void close() noexcept;
  // Registers the document, makes the filter's context over `hostFile` and
  // puts the output routines in it.
  void connect();
  void onColumn(const ColumnInfo* column);
  // Every value of every record comes through here: inline, as the call
  // the filter makes for it is the only one it costs.
  void onValue(const void* value) noexcept { record.add(value, pending); }
  int32_t onBoundary(uint32_t kind, uint32_t position) noexcept;
  // The output routines the filter calls back: plain functions that find
  // their document by the user words.
  static State* of(uint32_t user1, uint32_t user2) noexcept {
    return static_cast<State*>(detail::lookupDocument(user1, user2));
  }
  static int32_t soBoundary(uint32_t kind, uint32_t position, uint32_t user1, uint32_t user2);
  static int32_t soFieldValue(const void* value, uint32_t user1, uint32_t user2);
  static int32_t soColumnsBegin(uint32_t user1, uint32_t user2);
  static int32_t soColumn(const ColumnInfo* column, uint32_t user1, uint32_t user2);
  static int32_t soColumnsEnd(uint32_t user1, uint32_t user2);

  // ---- The open (document_open.cpp) ---------------------------------------

  // Opens the stream over `hostFile` by its bare name, reads the columns
  // and describes them; throws the refusal.
  void open(const std::string& baseName, const std::string& directory, const OpenOptions& options);

  // ---- A lenient open's definition file (lenient_serving.cpp) ---------------

  // `bytes` with the field classes the filter refuses cleared, served from
  // memory through the document's open service.
  void serveLeniently(std::vector<unsigned char> bytes, uint64_t size, std::string name);
  // The same for the definition file on disk, read up to the examination's
  // limit; throws when it cannot be read.
  void serveLenientlyFromDisk(std::string name);

  // ---- The definition examined (definition_examination.cpp) ----------------

  // The definition file's bytes as the examination reads them; false when
  // they cannot be read, with `error` saying why.
  bool definitionBytes(std::vector<uint8_t>& bytes, uint64_t& size, std::string& error) const;
  // Each column's role, and the date rule its dates and times are read by.
  void describeColumns(const OpenOptions& options);

  // ---- Refusals (open_refusal.cpp) ----------------------------------------------

  // A refused definition file named with the first reason found in it.
  std::string refusalMessage(const OpenOptions& options) const;

  // ---- Reads (document_read.cpp) --------------------------------------------

  void beginRead(RowSink& sink);
  ReadResult finishRead(uint32_t deliveredBefore);
  detail::DataFileProbe probe() const;
};

// The code page the names in messages are shown through: the caller's, or
// cp437.
const CodePage& namesShownIn(const OpenOptions& options);

// The words for a result of the filter's open other than success, and the
// error code it is thrown with.
std::string openFailureMessage(int32_t result, const std::string& path, const std::string& baseName,
                               const OpenService* service, const std::string& directory,
                               ErrorCode& code);

// The refusal of a strict open, saying so where a lenient one (`replay`)
// opens the file.
Error withLenientHint(const Error& refusal, const OpenOptions& options,
                      const std::function<Document(const OpenOptions&)>& replay);

}  // namespace zuved
