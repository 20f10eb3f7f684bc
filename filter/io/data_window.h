// data_window.h - the 2048-byte window onto the data file. The data file is
// never held open between calls: each refill opens it, seeks, reads one
// window's worth and closes it again.
#ifndef ZUVED_IO_DATA_WINDOW_H
#define ZUVED_IO_DATA_WINDOW_H

#include "filter_types.h"

namespace zuved {

// Rewrites fileName to the data file's name (extension "dbm") and proves
// that the file opens. 0, or -1.
int32_t myFirstOpen(FilterState* s);

// Brings `length` bytes at data-file `offset` into the window and returns
// the index in window where they begin, or -1. The bytes stay valid until
// the next call.
int32_t myget(int32_t offset, int16_t length, FilterState* s);

CharFile* myopen(const char* name, FilterState* s);
int32_t myseek(CharFile* dataFile, int32_t offset, FilterState* s);
int32_t myread(CharFile* dataFile, FilterState* s);
int32_t myClose(FilterState* s);

// The index of the full stop whose extension becomes "dbm", or -1 when the
// name has none after its first character or the new name would not fit.
int32_t dataNameStop(const char* name, size_t room);

}  // namespace zuved

#endif
