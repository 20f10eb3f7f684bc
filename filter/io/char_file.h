// char_file.h - the buffered byte reader over a HostFile on which all
// reading of the definition file rests, and the wrapping of a HostFile in it.
#pragma once

#include <cstring>

#include "filter_types.h"

namespace zuved {

// Wraps a HostFile without calling any of its routines; the new reader
// stands at offset 0 with nothing buffered. Null when no memory is left.
CharFile* VwBlockToChar(HostFile* file);
// Frees the reader and hands back its HostFile, still open.
HostFile* VwCharToBlock(CharFile* file);

// Opens `name` beside the reference's file (see VwBlockOpen) and wraps it;
// failedCharFile() when either step fails.
CharFile* VwCharBlockOpen(CharFile* reference, const char* name);
// Frees the reader and closes its HostFile.
int32_t VwCharBlockClose(CharFile* file);

// The refill behind VwCharGet: reads the next 2048 bytes from where the
// buffer ends.
int16_t vxfilbuf(CharFile* file);

// The next byte, 0 to 255, or -1 at the end of the file or after a failed
// read. Kept inline: on the hot path a byte costs a decrement, a test and a
// load; the host is called only once per buffer.
inline int16_t VwCharGet(CharFile* file) {
  if (--file->remaining >= 0) return *file->readPtr++;
  return vxfilbuf(file);
}

// The whole seek, for targets that the inline test below does not serve.
int32_t charSeekAnywhere(CharFile* file, int32_t offset, int16_t origin);

// The next `count` bytes straight from the buffer when all of them are
// buffered, the reader then standing after them exactly as after `count`
// calls of VwCharGet; null, with nothing consumed, when they are not.
inline const uint8_t* charTake(CharFile* file, int count) {
  if (file->remaining < count) return nullptr;
  const uint8_t* at = file->readPtr;
  file->readPtr += count;
  file->remaining = static_cast<int16_t>(file->remaining - count);
  return at;
}

// How many bytes, up to and including the next zero byte, are buffered;
// 0 when no zero byte lies within the first `limit` buffered bytes.
inline int charBufferedThroughZero(const CharFile* file, int limit) {
  if (file->remaining <= 0) return 0;
  const int span = file->remaining < limit ? file->remaining : limit;
  const void* zero = std::memchr(file->readPtr, 0, static_cast<size_t>(span));
  if (zero == nullptr) return 0;
  return static_cast<int>(static_cast<const uint8_t*>(zero) - file->readPtr) + 1;
}

// Origin 0 from the start, 1 from the reader's position, 2 from the end;
// any other origin counts as 0. A target inside the buffer costs no host
// call; the record loop seeks to every field record, so that case is inline.
inline int32_t VwCharSeek(CharFile* file, int32_t offset, int16_t origin) {
  if (origin != 1 && origin != 2) {
    const uint32_t into = static_cast<uint32_t>(offset) - file->bufPos;
    if (static_cast<uint32_t>(offset) >= file->bufPos && into < file->bufLen) {
      file->remaining = static_cast<int16_t>(file->bufLen - into);
      file->readPtr = file->buffer + into;
      return 0;
    }
  }
  return charSeekAnywhere(file, offset, origin);
}
uint32_t VwCharTell(const CharFile* file);

// Puts the reader at `offset`, which must lie in the buffer or at its end,
// exactly as a buffered seek there and reads up to it would have left it.
inline void charStandAt(CharFile* file, uint32_t offset) {
  const uint32_t into = offset - file->bufPos;
  file->remaining = static_cast<int16_t>(file->bufLen - into);
  file->readPtr = file->buffer + into;
}

}  // namespace zuved
