// The common head of every HostFile this library makes: the routine row the
// filter calls, then the open service that finds files beside this one.
#pragma once

#include <cstdint>
#include <string_view>

#include "zuved/host_files.h"

namespace zuved::detail {

struct HostFileBase {
  HostFile routines;  // must stay first: the filter sees only this
  OpenService* service = nullptr;
};

// Slot 6 of every HostFile made here. Kind 9 is looked for beside the
// reference through its service; kind 1 only as an absolute path, since a
// relative name has no directory to be found in but the process's own.
int32_t openServiceRoutine(HostFile** out, uint32_t kind, const void* name, uint32_t mode);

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

// File names compared as the open services find them: ASCII letters in
// either case.
inline bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

inline OpenService* serviceOf(HostFile* file) {
  return file == nullptr ? nullptr : reinterpret_cast<HostFileBase*>(file)->service;
}

}  // namespace zuved::detail
