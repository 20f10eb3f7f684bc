// The common head of every HostFile this library makes: the routine row the
// filter calls, then the open service that finds files beside this one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zuved/host_files.h"

namespace zuved::detail {

struct HostFileBase {
  HostFile routines;  // must stay first: the filter sees only this
  OpenService* service = nullptr;
  // This file's name as its service gave it (its entry on disk, its key in
  // memory), kept by the file: what a kind 9 name is looked for beside.
  std::string_view name;
};

// Slot 6 of every HostFile made here. Kind 9 is looked for beside the
// reference through its service; kind 1 only as an absolute path, since a
// relative name has no directory to be found in but the process's own.
int32_t openServiceRoutine(HostFile** out, uint32_t kind, const void* name, uint32_t mode);

// Keeps `fd` (made blocking again) when it is a regular file; else closes
// it and returns -1 with errno set and `why` telling what it is.
int keepIfRegular(int fd, std::string& why);

// Opens an absolute path as a POSIX HostFile with no service, or null.
HostFile* openAbsolutePath(const char* path);

// The seek of a file that keeps its own position: from the start, or from
// the end that `size()` gives (-1 when it cannot be found). A position before
// the start is refused, as lseek refuses it.
template <class SizeFn>
int32_t seekOwnPosition(uint64_t* pos, uint32_t origin, int32_t offset, SizeFn size) {
  int64_t base;
  if (origin == ZUVED_SEEK_SET) {
    base = 0;
  } else if (origin == ZUVED_SEEK_END) {
    base = size();
    if (base < 0) return -1;
  } else {
    return -1;
  }
  const int64_t target = base + offset;
  if (target < 0) return -1;
  *pos = static_cast<uint64_t>(target);
  return 0;
}

// The tell of such a file; a position past what 32 bits hold fails.
inline int32_t tellOwnPosition(uint64_t pos, uint32_t* position) {
  if (pos > UINT32_MAX) return -1;
  if (position) *position = static_cast<uint32_t>(pos);
  return 0;
}

using zuved::sameIgnoringAsciiCase;

inline OpenService* serviceOf(HostFile* file) {
  return file == nullptr ? nullptr : reinterpret_cast<HostFileBase*>(file)->service;
}

}  // namespace zuved::detail
