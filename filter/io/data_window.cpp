// data_window.cpp - the data file's name, its open check, and the refill of
// the window through an open, a seek, one read and a close.
#include "io/data_window.h"

#include <cstring>

#include "io/block_file.h"
#include "io/char_file.h"

namespace zuved {

int32_t dataNameStop(const char* name, size_t room) {
  size_t len = strnlen(name, room);
  if (len == room) return -1;  // not terminated inside the field
  return static_cast<int32_t>(format::dataNameStop(name, len, room));
}

int32_t myFirstOpen(FilterState* s) {
  int32_t stop = dataNameStop(s->fileName, sizeof s->fileName);
  if (stop < 0) return -1;
  std::memcpy(s->fileName + stop + 1, format::kDataExtension, sizeof format::kDataExtension);
  s->dataFile = myopen(s->fileName, s);
  myClose(s);
  return s->dataFile == failedCharFile() ? -1 : 0;
}

CharFile* myopen(const char* name, FilterState* s) {
  if (s->defFile == nullptr) return failedCharFile();
  return VwCharBlockOpen(s->defFile, name);
}

int32_t myseek(CharFile* dataFile, int32_t offset, FilterState* s) {
  s->windowPos = offset;
  return VwBlockSeek(dataFile->hostFile, offset, ZUVED_SEEK_SET);
}

int32_t myread(CharFile* dataFile, FilterState* s) {
  uint16_t got = 0;
  if (VwBlockRead(dataFile->hostFile, s->window, kWindowSize, &got) != 0) got = 0;
  s->windowLen = static_cast<int16_t>(got);
  if (got < kWindowSize) s->window[got] = 0;
  return got == 0 ? -1 : 0;
}

int32_t myClose(FilterState* s) {
  if (s->dataFile != failedCharFile() && s->dataFile != nullptr) {
    VwCharBlockClose(s->dataFile);
    // Not -1: the open check still reads this as "it opened", and no
    // freed reader is left behind to be closed twice.
    s->dataFile = nullptr;
  }
  return 0;
}

int32_t windowRefill(int32_t offset, int16_t length, FilterState* s) {
  s->dataFile = myopen(s->fileName, s);
  if (s->dataFile == failedCharFile()) return -1;
  if (myseek(s->dataFile, offset, s) != 0) {
    // The old bytes no longer belong to windowPos: drop them.
    s->windowLen = 0;
    myClose(s);
    return -1;
  }
  if (myread(s->dataFile, s) != 0) {
    myClose(s);
    return -1;
  }
  myClose(s);
  return s->windowLen >= length ? 0 : -1;
}

}  // namespace zuved
