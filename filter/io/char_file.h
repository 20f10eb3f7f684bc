// char_file.h - the buffered byte reader over a HostFile on which all
// reading of the definition file rests, and the wrapping of a HostFile in it.
#ifndef ZUVED_IO_CHAR_FILE_H
#define ZUVED_IO_CHAR_FILE_H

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

// Origin 0 from the start, 1 from the reader's position, 2 from the end;
// any other origin counts as 0. A target inside the buffer costs no host call.
int32_t VwCharSeek(CharFile* file, int32_t offset, int16_t origin);
uint32_t VwCharTell(const CharFile* file);

}  // namespace zuved

#endif
