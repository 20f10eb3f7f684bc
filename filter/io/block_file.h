// block_file.h - the thinnest layer over the host's file object: each
// operation calls one HostFile routine and turns its status into 0 or -1.
#pragma once

#include "filter_types.h"

namespace zuved {

// The result of an open that failed: all bits set.
inline HostFile* failedHostFile() {
  return reinterpret_cast<HostFile*>(~static_cast<uintptr_t>(0));
}

// Opens `name` through the reference's open service: first as named (kind
// 1), then by its bare part beside the reference (kind 9).
HostFile* VwBlockOpen(HostFile* reference, const char* name);
int32_t VwBlockRead(HostFile* file, void* dest, uint16_t wanted, uint16_t* got);
int32_t VwBlockSeek(HostFile* file, int32_t offset, uint16_t origin);
uint32_t VwBlockTell(HostFile* file);  // 0xFFFFFFFF on failure
int32_t VwBlockClose(HostFile* file);

// The bare part of a name: after its last '\\', '/' or ':' unless that is
// the first character. Exposed for the tests.
const char* bareNameOf(const char* name);

}  // namespace zuved
