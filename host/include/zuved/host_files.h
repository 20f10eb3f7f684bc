// HostFile objects handed to the filter: one over POSIX file descriptors and
// one over bytes held in memory. Both carry the open service with which the
// filter finds the data file beside the definition file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuved/ascii_case.h"
#include "zuved_oza.h"

namespace zuved {

// Rule of the filter: the data file's name is the definition file's name
// with everything after its last full stop (not the first character)
// replaced by "dbm". Empty when no such name can be formed.
std::string dataFileNameFor(std::string_view definitionName);

// A bare name may be opened beside a reference file only when it names an
// entry of that directory and nothing else: not empty, not "." or "..", no
// '/' (nor a NUL). A ':' or '\\' is a character of the name like any other
// here, as it is in the names of this file system.
bool isAcceptableBareName(std::string_view name) noexcept;

// The entry the filter means when it asks for `bareName` beside a file
// whose entry is `referenceEntry`. The filter asks for the data file by the
// name it forms, cut after its last '\\', '/' or ':' when that name does not
// open whole: a definition file named x:.DBA is asked for ".dbm", and
// means x:.dbm. Any other name is meant as it is.
std::string entryAskedFor(std::string_view referenceEntry, std::string_view bareName);

// Opens `path` read-only when it is a regular file, without waiting on a
// FIFO: the descriptor (blocking reads), or -1 with `why` telling what
// went wrong: "not a regular file (a FIFO)", or the system's words.
int openRegularFile(const std::string& path, std::string& why);
// What a file of `mode` (st_mode) is, in words: "a FIFO", "a directory",
// "a character device", ...; "not a regular file" when it is one.
std::string notRegularFileWords(unsigned mode);

// Which file a path names and what state it is in: the device and inode,
// the size, and the modification and change times (nanoseconds). A file
// rewritten in place keeps its inode and moves its times.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified = 0;
  int64_t changed = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `path` names now (links followed); unset when
// it has gone.
std::optional<FileIdentity> identityOfPath(const std::string& path);

// What one document's open service knows: where to look, what it has
// resolved already, and what it opened last. Used by one thread at a time.
struct OpenService {
  virtual ~OpenService() = default;
  // Returns a new HostFile for `bareName` beside the file whose name (as
  // this service gave it: its entry on disk, its key in memory) is
  // `reference`, or null. Without a reference, beside the service's own
  // directory.
  virtual HostFile* openBeside(std::string_view bareName, std::string_view reference = {}) = 0;
  // Up to `wanted` bytes at `offset` of the file resolved last, read through
  // what this service holds open for it (never opened again): the number
  // read, 0 at its end or when there is none.
  virtual size_t readResolved(uint64_t offset, unsigned char* out, size_t wanted) const = 0;
  // The byte at `offset` of that file; -1 when there is none.
  int readResolvedByte(uint64_t offset) const {
    unsigned char byte = 0;
    return readResolved(offset, &byte, 1) == 1 ? byte : -1;
  }

  // The entry that answered last, and its size.
  const std::string& lastResolvedPath() const noexcept { return lastResolvedPath_; }
  uint64_t lastResolvedSize() const noexcept { return lastResolvedSize_; }
  // The identity of that file when it was opened; unset in memory.
  const std::optional<FileIdentity>& lastResolvedIdentity() const noexcept {
    return lastResolvedIdentity_;
  }
  // When the last open found its file but could not open it: the file's
  // path and the errno, so that the cause is told instead of "no file".
  const std::string& lastUnopenedPath() const noexcept { return lastUnopenedPath_; }
  int lastOpenErrno() const noexcept { return lastOpenErrno_; }
  // Why: the system's words for the errno, or "not a regular file (a
  // FIFO)" for a data file that is a FIFO, a directory or a device.
  const std::string& lastOpenFailure() const noexcept { return lastOpenFailure_; }
  // Reads of the definition file that found nothing because they began at
  // or past its end: the filter wanted bytes the file does not have.
  uint64_t definitionReadsPastEnd() const noexcept { return definitionReadsPastEnd_; }
  // Counted by the host files this service opened.
  void noteDefinitionReadPastEnd() noexcept { ++definitionReadsPastEnd_; }

 protected:
  // Kept by each service's openBeside.
  std::string lastResolvedPath_;
  uint64_t lastResolvedSize_ = 0;
  std::optional<FileIdentity> lastResolvedIdentity_;
  std::string lastUnopenedPath_;
  int lastOpenErrno_ = 0;
  std::string lastOpenFailure_;
  uint64_t definitionReadsPastEnd_ = 0;
};

// The open service of a directory on disk: kind 9 names are looked for in
// the reference file's directory, first as given, then ignoring ASCII case;
// whatever it resolved it keeps, so later opens skip the directory scan.
// A file opened through it stays open in the service: later opens of the
// same name hand out objects that read that descriptor at positions of
// their own, and closing one of them leaves the descriptor to the others.
class DirectoryOpenService final : public OpenService {
 public:
  // Throws std::system_error when the directory cannot be opened.
  explicit DirectoryOpenService(const std::string& directory);
  ~DirectoryOpenService() override;
  DirectoryOpenService(const DirectoryOpenService&) = delete;
  DirectoryOpenService& operator=(const DirectoryOpenService&) = delete;

  HostFile* openBeside(std::string_view bareName, std::string_view reference = {}) override;
  size_t readResolved(uint64_t offset, unsigned char* out, size_t wanted) const override;
  // The entry name of the directory that `bareName` stands for, or empty.
  std::string resolve(std::string_view bareName);
  // When `bareName` stands for no regular file but for an entry of another
  // kind (a FIFO, a directory, a device): that entry, and what it is in
  // words ("not a regular file (a FIFO)"). Looked for as resolve looks.
  std::optional<std::pair<std::string, std::string>> otherEntry(std::string_view bareName);
  const std::string& directory() const noexcept { return directory_; }

 private:
  std::string directory_;
  int dirFd_ = -1;
  std::map<std::string, std::string, std::less<>> resolved_;
  // The descriptors kept for the names opened, the library's own.
  struct Kept;
  std::unique_ptr<Kept> kept_;
};

// Opens `path` read-only as the reference (definition) file of `service`;
// a file that is not a regular one is refused (a FIFO would never answer).
// Returns null on failure, with errno set and `why` (when given) telling
// the cause. Give it back with closeHostFile.
HostFile* openPosixHostFile(const std::string& path, OpenService* service,
                            std::string* why = nullptr);

// A HostFile named `name` over `bytes` in memory whose open service is
// `service`: a definition file served from memory (the lenient open's)
// still finds its data file through the service of its directory. The
// bytes must outlive the file. Give it back with closeHostFile.
HostFile* openMemoryHostFile(std::span<const unsigned char> bytes, OpenService* service,
                             std::string name);

// Closes any HostFile made here (the routine of its slot 0).
void closeHostFile(HostFile* file) noexcept;

// A database held in memory: named files, found by name ignoring ASCII case
// when the exact name is absent. A name's part up to its last '/' is its
// directory, and a data file is looked for in the directory of its
// definition file, as on disk. The bytes must outlive every file opened.
class MemoryOpenService final : public OpenService {
 public:
  void add(std::string name, std::vector<unsigned char> bytes);
  const std::vector<unsigned char>* find(std::string_view name) const;
  HostFile* openBeside(std::string_view bareName, std::string_view reference = {}) override;
  size_t readResolved(uint64_t offset, unsigned char* out, size_t wanted) const override;
  // A file over the bytes of `name`, with this service; null if absent.
  HostFile* openFile(std::string_view name);

 private:
  // The key `name` stands for: itself, or the one key that matches it
  // ignoring ASCII case; null when none or several do.
  const std::string* keyOf(std::string_view name) const;
  // The key of `entry` in the directory part of `reference` (up to its
  // last '/'), found as the directory open service finds an entry.
  const std::string* keyBeside(std::string_view reference, std::string_view entry) const;
  HostFile* openKey(const std::string& key);

  std::map<std::string, std::vector<unsigned char>, std::less<>> files_;
};

}  // namespace zuved
