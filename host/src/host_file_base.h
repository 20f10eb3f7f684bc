// The common head of every HostFile this library makes: the routine row the
// filter calls, then the open service that finds files beside this one.
#pragma once

#include "zuved/host_files.h"

namespace zuved::detail {

struct HostFileBase {
  HostFile routines;  // must stay first: the filter sees only this
  OpenService *service = nullptr;
};

// Slot 6 of every HostFile made here. Kind 9 is looked for beside the
// reference through its service; kind 1 only as an absolute path, since a
// relative name has no directory to be found in but the process's own.
int32_t openServiceRoutine(HostFile **out, uint32_t kind, const void *name,
                           uint32_t mode);

// Opens an absolute path as a POSIX HostFile with no service, or null.
HostFile *openAbsolutePath(const char *path);

inline OpenService *serviceOf(HostFile *file) {
  return file == nullptr ? nullptr : reinterpret_cast<HostFileBase *>(file)->service;
}

}  // namespace zuved::detail
