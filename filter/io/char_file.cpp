// char_file.cpp - the CharFile: wrapping a HostFile, the refill, the tell and
// the seek that leaves the buffer, and opening named files as readers.
#include "io/char_file.h"

#include <cstdlib>

#include "io/block_file.h"

namespace zuved {

CharFile* VwBlockToChar(HostFile* file) {
  auto* cf = static_cast<CharFile*>(std::malloc(sizeof(CharFile)));
  if (cf == nullptr) return nullptr;
  cf->remaining = 0;
  cf->bufLen = 0;
  cf->bufPos = 0;
  cf->readPtr = cf->buffer;
  cf->hostFile = file;
  cf->fills = 0;
  return cf;
}

HostFile* VwCharToBlock(CharFile* file) {
  HostFile* host = file->hostFile;
  std::free(file);
  return host;
}

CharFile* VwCharBlockOpen(CharFile* reference, const char* name) {
  HostFile* host = VwBlockOpen(reference->hostFile, name);
  if (host == failedHostFile()) return failedCharFile();
  CharFile* cf = VwBlockToChar(host);
  if (cf == nullptr) {
    // Nothing will ever close this file if we drop it here.
    VwBlockClose(host);
    return failedCharFile();
  }
  return cf;
}

int32_t VwCharBlockClose(CharFile* file) {
  VwBlockClose(VwCharToBlock(file));
  return 0;
}

int16_t vxfilbuf(CharFile* file) {
  ++file->fills;
  file->bufPos += file->bufLen;
  file->bufLen = 0;
  HostFile* host = file->hostFile;
  uint32_t hostPos = 0;
  // A tell that fails says nothing about where the host stands: seek then.
  if (host->tell(host, &hostPos) != 0 || hostPos != file->bufPos)
    host->seek(host, ZUVED_SEEK_SET, static_cast<int32_t>(file->bufPos));
  uint32_t count = 0;
  if (host->read(host, file->buffer, kBufferSize, &count) != 0) count = 0;
  if (count > kBufferSize) count = kBufferSize;  // never trust more than asked
  file->bufLen = count;
  if (count == 0) {
    // Ended. Pinning remaining at -1 keeps repeated reads at the end from
    // ever counting it down past the 16-bit range.
    file->remaining = -1;
    return -1;
  }
  file->remaining = static_cast<int16_t>(count - 1);
  file->readPtr = file->buffer + 1;
  return file->buffer[0];
}

uint32_t VwCharTell(const CharFile* file) {
  return file->bufPos + file->bufLen - static_cast<uint32_t>(static_cast<int32_t>(file->remaining));
}

int32_t charSeekAnywhere(CharFile* file, int32_t offset, int16_t origin) {
  uint32_t target;
  HostFile* host = file->hostFile;
  if (origin == 1) {
    target = VwCharTell(file) + static_cast<uint32_t>(offset);
  } else if (origin == 2) {
    if (host->seek(host, ZUVED_SEEK_END, offset) != 0) return -1;
    uint32_t told = 0;
    if (host->tell(host, &told) != 0) return -1;
    target = told;
  } else {
    target = static_cast<uint32_t>(offset);
  }

  uint64_t begin = file->bufPos;
  uint64_t end = begin + file->bufLen;
  if (begin <= target && target < end) {
    uint32_t into = target - file->bufPos;
    file->remaining = static_cast<int16_t>(file->bufLen - into);
    file->readPtr = file->buffer + into;
    return 0;
  }
  ++file->fills;
  file->bufLen = 0;
  file->remaining = 0;
  int32_t status = host->seek(host, ZUVED_SEEK_SET, static_cast<int32_t>(target));
  file->bufPos = target;
  return status == 0 ? 0 : -1;
}

}  // namespace zuved
