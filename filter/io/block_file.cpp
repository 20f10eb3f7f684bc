// block_file.cpp - block files: one HostFile routine per operation, its status as 0 or -1.
#include "io/block_file.h"

#include <cstring>

namespace zuved {

const char* bareNameOf(const char* name) {
  size_t len = std::strlen(name);
  for (size_t i = len; i-- > 1;) {
    char c = name[i];
    if (c == '\\' || c == '/' || c == ':') return name + i + 1;
  }
  return name;
}

HostFile* VwBlockOpen(HostFile* reference, const char* name) {
  if (reference == nullptr || name == nullptr || name[0] == '\0') return failedHostFile();
  HostFile* opened = nullptr;
  if (reference->open(&opened, ZUVED_OPEN_PATH, name, 1) == 0) return opened;

  const char* bare = bareNameOf(name);
  // A bare part that does not fit the record is refused rather than cut:
  // a cut name could open a different file.
  size_t bareLen = std::strlen(bare);
  if (bareLen >= ZUVED_BARE_NAME_SIZE) return failedHostFile();
  RelativeFileSpec spec;
  std::memset(&spec, 0, sizeof spec);
  spec.reference = reference;
  std::memcpy(spec.bareName, bare, bareLen + 1);
  opened = nullptr;
  if (reference->open(&opened, ZUVED_OPEN_RELATIVE, &spec, 1) == 0) return opened;
  return failedHostFile();
}

int32_t VwBlockRead(HostFile* file, void* dest, uint16_t wanted, uint16_t* got) {
  uint32_t count = 0;
  int32_t status = file->read(file, dest, wanted, &count);
  // A host that claims more than it was asked for is held to the request.
  if (count > wanted) count = wanted;
  *got = static_cast<uint16_t>(count & 0xFFFFu);
  return status == 0 ? 0 : -1;
}

int32_t VwBlockSeek(HostFile* file, int32_t offset, uint16_t origin) {
  return file->seek(file, origin, offset) == 0 ? 0 : -1;
}

uint32_t VwBlockTell(HostFile* file) {
  uint32_t position = 0;
  if (file->tell(file, &position) != 0) return 0xFFFFFFFFu;
  return position;
}

int32_t VwBlockClose(HostFile* file) {
  file->close(file);
  return 0;
}

}  // namespace zuved
