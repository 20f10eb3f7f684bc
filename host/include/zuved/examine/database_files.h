// Finding and reading the two files of a database on disk for the check:
// the definition file (up to the check's limit) and the data file beside it,
// resolved as the host library resolves it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zuved::examine {

struct DatabaseFiles {
  std::string error;                // non-empty: the definition file cannot be read
  std::vector<uint8_t> definition;  // its first bytes, up to the limit
  uint64_t definitionSize = 0;
  std::FILE* data = nullptr;  // owned; null when not found
  uint64_t dataSize = 0;
  std::string dataPath;
  std::string dataLookedFor;
  std::string dataError;  // non-empty: the data file was found but cannot be opened

  DatabaseFiles() = default;
  DatabaseFiles(const DatabaseFiles&) = delete;
  DatabaseFiles& operator=(const DatabaseFiles&) = delete;
  ~DatabaseFiles();
};

// Reads `definitionPath` and opens its data file; never throws.
void openDatabaseFiles(const std::string& definitionPath, DatabaseFiles& out);

// Reads at most `limit` bytes of `path`; false (with `error`) when it
// cannot be opened or read.
bool readFilePrefix(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes,
                    uint64_t& size, std::string& error);

}  // namespace zuved::examine
