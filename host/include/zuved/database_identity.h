// Which database a document reads, taken when it is first opened: every
// later open of the same database (a reading thread, a frame's piece, a
// Dask partition, a virtual table's cursor) is compared with it, so that no
// reader takes the columns of one database and the records of another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuved/error.h"
#include "zuved/host_files.h"

namespace zuved {

// What moved between two looks at a database.
enum class DatabaseChange : uint8_t {
  None,
  DefinitionChanged,  // the definition file holds other bytes
  DataFileReplaced,   // another file stands under the data file's name
  DataFileGrown,
  DataFileCut,
  DataFileRewritten,  // the same file and size, written again in place
  DataFileGone,
};

// One word per change, for scripts and logs: "definition-changed",
// "data-file-grown", ...; "unchanged" for None.
const char* changeWord(DatabaseChange change) noexcept;

struct DatabaseIdentity {
  // The definition file's bytes (up to the examination's limit) and its
  // size; which file it was on disk, so that a look that finds the same
  // file in the same state need not read it again.
  std::vector<uint8_t> definition;
  uint64_t definitionSize = 0;
  std::optional<FileIdentity> definitionFile;
  // The data file as the open found it: its entry and identity on disk;
  // only its size for a database in memory.
  std::string dataPath;
  std::optional<FileIdentity> dataFile;
  uint64_t dataSize = 0;

  // What differs in `now`, the identity of a later open; None when both
  // are the same database.
  DatabaseChange compare(const DatabaseIdentity& now) const;
  // Whether the files on disk are still this database, without opening it
  // through the filter: the definition file is read again only when it is
  // not the file it was. `now` is what was found. None for a database in
  // memory.
  DatabaseChange compareWithDisk(const std::string& definitionPath, DatabaseIdentity& now) const;

  // Bytes that decode() takes back, for a reader in another process.
  std::string encode() const;
  // Throws std::invalid_argument for bytes that encode() did not make.
  static DatabaseIdentity decode(std::string_view bytes);
};

// The refusal of `database` (as the user named it) that changed in
// `change` since it was opened as `then`; `now` is what a later look found.
// Its code is ErrorCode::DatabaseChanged, its reason changeWord(change).
Error databaseChangedError(const std::string& database, DatabaseChange change,
                           const DatabaseIdentity& then, const DatabaseIdentity& now);

}  // namespace zuved
