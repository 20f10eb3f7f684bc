// memory_host_file.cpp - HostFiles over bytes in memory, and the open service over them.
#include <algorithm>
#include <cstring>

#include "host_file_base.h"

namespace zuved {
namespace detail {
namespace {

struct MemoryFile {
  HostFileBase base;
  const unsigned char* bytes = nullptr;
  uint64_t size = 0;
  uint64_t pos = 0;
};

MemoryFile* self(HostFile* file) { return reinterpret_cast<MemoryFile*>(file); }

int32_t memoryClose(HostFile* file) {
  delete self(file);
  return 0;
}

int32_t memoryRead(HostFile* file, void* dest, uint32_t wanted, uint32_t* got) {
  MemoryFile* f = self(file);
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

void MemoryOpenService::add(std::string name, std::vector<unsigned char> bytes) {
  files_[std::move(name)] = std::move(bytes);
}

const std::vector<unsigned char>* MemoryOpenService::find(std::string_view name) const {
  if (auto hit = files_.find(name); hit != files_.end()) return &hit->second;
  const std::vector<unsigned char>* match = nullptr;
  for (const auto& [entry, bytes] : files_) {
    if (!detail::sameIgnoringAsciiCase(entry, name)) continue;
    if (match != nullptr) return nullptr;  // two candidates: ambiguous
    match = &bytes;
  }
  return match;
}

HostFile* openMemoryHostFile(std::span<const unsigned char> bytes, OpenService* service) {
  auto* f = new detail::MemoryFile();
  f->base.routines.close = detail::memoryClose;
  f->base.routines.read = detail::memoryRead;
  f->base.routines.seek = detail::memorySeek;
  f->base.routines.tell = detail::memoryTell;
  f->base.routines.open = detail::openServiceRoutine;
  f->base.service = service;
  f->bytes = bytes.data();
  f->size = bytes.size();
  return &f->base.routines;
}

HostFile* MemoryOpenService::openFile(std::string_view name) {
  const std::vector<unsigned char>* bytes = find(name);
  if (bytes == nullptr) return nullptr;
  return openMemoryHostFile(*bytes, this);
}

HostFile* MemoryOpenService::openBeside(std::string_view bareName) {
  if (!isAcceptableBareName(bareName)) return nullptr;
  HostFile* file = openFile(bareName);
  if (file != nullptr) {
    lastResolvedPath_.assign(bareName);
    lastResolvedSize_ = find(bareName)->size();
  }
  return file;
}

int MemoryOpenService::readResolvedByte(uint64_t offset) const {
  const std::vector<unsigned char>* bytes = find(lastResolvedPath_);
  if (bytes == nullptr || offset >= bytes->size()) return -1;
  return (*bytes)[static_cast<size_t>(offset)];
}

}  // namespace zuved
