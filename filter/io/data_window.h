// data_window.h - the 2048-byte window onto the data file. The data file is
// never held open between calls: each refill opens it, seeks, reads one
// window's worth and closes it again.
#pragma once

#include "filter_types.h"

namespace zuved {

// Rewrites fileName to the data file's name (extension "dbm") and proves
// that the file opens. 0, or -1.
int32_t myFirstOpen(FilterState* s);

// The refill behind myget: rebuilds the window at `offset`.
int32_t windowRefill(int32_t offset, int16_t length, FilterState* s);

// Brings `length` bytes at data-file `offset` into the window and returns
// the index in window where they begin, or -1 (a range of more than 2048
// bytes always ends in -1, after a refill). A zero length is always served,
// at index 0 when the offset lies outside the window. The bytes stay valid
// until the next call. Every field of every record asks, and nearly every request
// is a hit, so the hit test is inline.
inline int32_t myget(int32_t offset, int16_t length, FilterState* s) {
  if (length < 0) return -1;
  // Wide arithmetic: a request near the top of the 32-bit range must not
  // wrap round into a hit.
  const int64_t begin = offset;
  const int64_t winBegin = s->windowPos;
  if (winBegin <= begin && begin + length <= winBegin + s->windowLen)
    return static_cast<int32_t>(begin - winBegin);
  // A request for no bytes needs none: it succeeds wherever it lies, so that
  // an empty field reads the same whatever the window happens to hold.
  if (length == 0) return 0;
  return windowRefill(offset, length, s);
}

CharFile* myopen(const char* name, FilterState* s);
int32_t myseek(CharFile* dataFile, int32_t offset, FilterState* s);
int32_t myread(CharFile* dataFile, FilterState* s);
int32_t myClose(FilterState* s);

// The index of the full stop whose extension becomes "dbm", or -1 when the
// name has none after its first character or the new name would not fit.
int32_t dataNameStop(const char* name, size_t room);

}  // namespace zuved
