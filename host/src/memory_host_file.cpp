// memory_host_file.cpp - HostFiles over bytes in memory, and the open service over them.
#include <algorithm>
#include <cstring>
#include <string>

#include "host_file_base.h"

namespace zuved {
namespace detail {
namespace {

// The base must stay the first member: the filter holds a pointer to its routines, and self casts
// that pointer back to the whole object. The bytes are borrowed, so their storage must outlive the
// open file.
struct MemoryFile {
  HostFileBase base;
  std::string name;  // base.name
  const unsigned char* bytes = nullptr;
  uint64_t size = 0;
  uint64_t pos = 0;
};

MemoryFile* self(HostFile* file) { return reinterpret_cast<MemoryFile*>(file); }

int32_t memoryClose(HostFile* file) {
  delete self(file);
  return 0;
}

// A short read is a success, told only by the count. With 10 bytes, position 8 and 4 wanted, it
// copies 2 and moves to 10; the next read gives 0.
int32_t memoryRead(HostFile* file, void* dest, uint32_t wanted, uint32_t* got) {
  MemoryFile* f = self(file);
  // A seek may leave the position past the end, where the plain subtraction would wrap to a huge
  // count.
  const uint64_t left = f->pos < f->size ? f->size - f->pos : 0;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, wanted));
  if (n > 0) std::memcpy(dest, f->bytes + f->pos, n);
  f->pos += n;
  if (got) *got = n;
  return 0;
}

int32_t memorySeek(HostFile* file, uint32_t origin, int32_t offset) {
  MemoryFile* f = self(file);
  return seekOwnPosition(&f->pos, origin, offset, [f] { return static_cast<int64_t>(f->size); });
}

int32_t memoryTell(HostFile* file, uint32_t* position) {
  return tellOwnPosition(self(file)->pos, position);
}

}  // namespace
}  // namespace detail

// A name already present has its bytes replaced, so files opened over the old ones must be closed
// first.
void MemoryOpenService::add(std::string name, std::vector<unsigned char> bytes) {
  files_[std::move(name)] = std::move(bytes);
}

const std::vector<unsigned char>* MemoryOpenService::find(std::string_view name) const {
  const std::string* key = keyOf(name);
  return key == nullptr ? nullptr : &files_.find(*key)->second;
}

namespace {

// The directory part of a name in memory, up to and with its last '/'.
std::string_view directoryOf(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

}  // namespace

// An exact name wins even when others differ from it only in case. With "A.DAT" and "a.dat"
// stored, "a.dat" finds its own entry but "A.dat" finds none. The result points at the key inside
// the map.
const std::string* MemoryOpenService::keyOf(std::string_view name) const {
  if (auto hit = files_.find(name); hit != files_.end()) return &hit->first;
  const std::string* match = nullptr;
  for (const auto& [entry, bytes] : files_) {
    if (!detail::sameIgnoringAsciiCase(entry, name)) continue;
    if (match != nullptr) return nullptr;  // two candidates: ambiguous
    match = &entry;
  }
  return match;
}

// Beside the reference as on disk: in its directory, the entry as named,
// else the one entry there that matches ignoring ASCII case.
const std::string* MemoryOpenService::keyBeside(std::string_view reference,
                                                std::string_view entry) const {
  const std::string_view directory = directoryOf(reference);
  const std::string exact = std::string(directory) + std::string(entry);
  if (auto hit = files_.find(exact); hit != files_.end()) return &hit->first;
  const std::string* match = nullptr;
  for (const auto& [key, bytes] : files_) {
    // The directory must match case and all; only the entry's own name is compared loosely. The
    // equal length also keeps the substr below within the key.
    if (key.size() != exact.size() || key.compare(0, directory.size(), directory) != 0) continue;
    if (!detail::sameIgnoringAsciiCase(std::string_view(key).substr(directory.size()), entry))
      continue;
    if (match != nullptr) return nullptr;
    match = &key;
  }
  return match;
}

HostFile* openMemoryHostFile(std::span<const unsigned char> bytes, OpenService* service,
                             std::string name) {
  auto* f = new detail::MemoryFile();
  f->name = std::move(name);
  // The view is taken only after the name has moved into the object, since a short string keeps
  // its characters inside itself. For the same reason the object must stay where it was allocated.
  f->base.name = f->name;
  f->base.routines.close = detail::memoryClose;
  f->base.routines.read = detail::memoryRead;
  f->base.routines.seek = detail::memorySeek;
  f->base.routines.tell = detail::memoryTell;
  f->base.routines.open = detail::openServiceRoutine;
  f->base.service = service;
  f->bytes = bytes.data();
  f->size = bytes.size();
  // The caller owns the file and frees it through its close routine, which deletes the whole
  // MemoryFile.
  return &f->base.routines;
}

HostFile* MemoryOpenService::openFile(std::string_view name) {
  const std::string* key = keyOf(name);
  return key == nullptr ? nullptr : openKey(*key);
}

// The key must be one stored in the map, as the lookup isn't checked. The file takes the stored
// spelling as its name, which later openBeside calls use as their reference.
HostFile* MemoryOpenService::openKey(const std::string& key) {
  return openMemoryHostFile(files_.find(key)->second, this, key);
}

HostFile* MemoryOpenService::openBeside(std::string_view bareName, std::string_view reference) {
  if (!isAcceptableBareName(bareName)) return nullptr;
  const size_t slash = reference.rfind('/');
  const std::string entry = entryAskedFor(
      slash == std::string_view::npos ? reference : reference.substr(slash + 1), bareName);
  const std::string* key = keyBeside(reference, entry);
  if (key == nullptr) return nullptr;
  // Recorded only once an entry is found, so a failed lookup leaves the previous result for
  // readResolved.
  lastResolvedPath_ = *key;
  lastResolvedSize_ = files_.find(*key)->second.size();
  return openKey(*key);
}

size_t MemoryOpenService::readResolved(uint64_t offset, unsigned char* out, size_t wanted) const {
  const std::vector<unsigned char>* bytes = find(lastResolvedPath_);
  // Turning away offsets at or past the end keeps the subtraction below from wrapping. For 100
  // bytes, offset 90 and 20 wanted, 10 are copied.
  if (bytes == nullptr || offset >= bytes->size()) return 0;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(wanted, bytes->size() - offset));
  std::memcpy(out, bytes->data() + offset, n);
  return n;
}

}  // namespace zuved
