// HostFile objects handed to the filter: one over POSIX file descriptors and
// one over bytes held in memory. Both carry the open service with which the
// filter finds the data file beside the definition file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuved_oza.h"

namespace zuved {

// Rule of the filter: the data file's name is the definition file's name
// with everything after its last full stop (not the first character)
// replaced by "dbm". Empty when no such name can be formed.
std::string dataFileNameFor(std::string_view definitionName);

// A bare name may be opened beside a reference file only when it names an
// entry of that directory and nothing else: not empty, not "." or "..", no
// separator of any kind.
bool isAcceptableBareName(std::string_view name) noexcept;

// What one document's open service knows: where to look, what it has
// resolved already, and what it opened last. Used by one thread at a time.
struct OpenService {
  virtual ~OpenService() = default;
  // Returns a new HostFile for `bareName`, or null.
  virtual HostFile* openBeside(std::string_view bareName) = 0;
  // The byte at `offset` of the file resolved last, read through what this
  // service holds open for it (never opened again); -1 when there is none.
  virtual int readResolvedByte(uint64_t offset) const = 0;

  // The entry that answered last, and its size.
  const std::string& lastResolvedPath() const noexcept { return lastResolvedPath_; }
  uint64_t lastResolvedSize() const noexcept { return lastResolvedSize_; }
  // When the last open found its file but could not open it: the file's
  // path and the errno, so that the cause is told instead of "no file".
  const std::string& lastUnopenedPath() const noexcept { return lastUnopenedPath_; }
  int lastOpenErrno() const noexcept { return lastOpenErrno_; }
  // Reads of the definition file that found nothing because they began at
  // or past its end: the filter wanted bytes the file does not have.
  uint64_t definitionReadsPastEnd() const noexcept { return definitionReadsPastEnd_; }
  // Counted by the host files this service opened.
  void noteDefinitionReadPastEnd() noexcept { ++definitionReadsPastEnd_; }

 protected:
  // Kept by each service's openBeside.
  std::string lastResolvedPath_;
  uint64_t lastResolvedSize_ = 0;
  std::string lastUnopenedPath_;
  int lastOpenErrno_ = 0;
  uint64_t definitionReadsPastEnd_ = 0;
};

namespace detail {
struct KeptDescriptor;
}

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

  HostFile* openBeside(std::string_view bareName) override;
  int readResolvedByte(uint64_t offset) const override;
  // The entry name of the directory that `bareName` stands for, or empty.
  std::string resolve(std::string_view bareName);
  const std::string& directory() const noexcept { return directory_; }

 private:
  std::string directory_;
  int dirFd_ = -1;
  std::map<std::string, std::string, std::less<>> resolved_;
  std::map<std::string, std::shared_ptr<detail::KeptDescriptor>, std::less<>> kept_;
};

// Opens `path` read-only as the reference (definition) file of `service`.
// Returns null and leaves errno set on failure. Give it back with
// closeHostFile.
HostFile* openPosixHostFile(const std::string& path, OpenService* service);

// A HostFile over `bytes` in memory whose open service is `service`: a
// definition file served from memory (the lenient open's) still finds its
// data file through the service of its directory. The bytes must outlive
// the file. Give it back with closeHostFile.
HostFile* openMemoryHostFile(std::span<const unsigned char> bytes, OpenService* service);

// Closes any HostFile made here (the routine of its slot 0).
void closeHostFile(HostFile* file) noexcept;

// A database held in memory: named files, found by name ignoring ASCII case
// when the exact name is absent. The bytes must outlive every file opened.
class MemoryOpenService final : public OpenService {
 public:
  void add(std::string name, std::vector<unsigned char> bytes);
  const std::vector<unsigned char>* find(std::string_view name) const;
  HostFile* openBeside(std::string_view bareName) override;
  int readResolvedByte(uint64_t offset) const override;
  // A file over the bytes of `name`, with this service; null if absent.
  HostFile* openFile(std::string_view name);

 private:
  std::map<std::string, std::vector<unsigned char>, std::less<>> files_;
};

}  // namespace zuved
