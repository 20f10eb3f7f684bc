// stream_open.cpp - VwStreamOpen: the header walk, the field table and the data file's check.
#include "definition/stream_open.h"

#include <cstring>

#include "definition/field_record.h"
#include "interface/identity.h"
#include "io/char_file.h"
#include "io/data_window.h"

namespace zuved {
namespace {

// A little-endian length word through the reader: 0, or -1 at the end.
int32_t readWord(CharFile* file, uint16_t* word) {
  int16_t lo = VwCharGet(file);
  if (lo == -1) return -1;
  int16_t hi = VwCharGet(file);
  if (hi == -1) return -1;
  *word = static_cast<uint16_t>(lo | hi << 8);
  return 0;
}

// Length words are added to positions as signed 16-bit numbers.
uint32_t advance(uint32_t position, uint16_t length) {
  return position + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(length)));
}

int32_t seekTo(CharFile* file, uint32_t position) {
  return VwCharSeek(file, static_cast<int32_t>(position), 0);
}

void copyName(const char* name, FilterState* s) {
  // A name with no room for its terminator is not kept at all: the data
  // file's name is then never formed and the open ends in -5.
  size_t len = name == nullptr ? sizeof s->fileName : strnlen(name, sizeof s->fileName);
  if (len >= sizeof s->fileName) {
    s->fileName[0] = '\0';
    return;
  }
  std::memcpy(s->fileName, name, len + 1);
}

// Reads and checks every field record and sums their data lengths: 0, or
// -1 for a record that cannot be read or is refused, and for a table
// without records.
int32_t walkFieldTable(FilterState* s) {
  FieldDescriptor descriptor;
  uint32_t position = s->fieldTablePos;
  int32_t result = -1;
  s->curField = nullptr;
  s->recordDataLen = 0;
  for (int16_t index = 0; index < s->fieldCount; ++index) {
    if (get_field(s->defFile, position, &position, &descriptor) != 0) return -1;
    if (!fieldAccepted(descriptor)) return -1;
    s->recordDataLen = static_cast<int16_t>(s->recordDataLen + descriptor.dataLen);
    result = 0;
  }
  return result;
}

}  // namespace
}  // namespace zuved

extern "C" int32_t VwStreamOpen(CharFile* file, uint32_t, const char* name, FilterInfo* info,
                                DocumentContext* ctx) {
  using namespace zuved;
  if (ctx == nullptr) return ZUVED_OPEN_EMPTY;
  FilterState* s = &ctx->state;
  // Every member is trivially copyable (checked in filter_types.h), so
  // clearing the bytes clears the state.
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  fillFilterInfo(info);
  s->defFile = file;
  s->windowPos = 0;
  s->windowLen = 0;
  copyName(name, s);
  if (file == nullptr) return ZUVED_OPEN_EMPTY;

  uint16_t l0, l1, l2, l3, l4, l5;
  if (seekTo(file, 0) != 0 || readWord(file, &l0) != 0) return ZUVED_OPEN_EMPTY;

  uint32_t position = advance(format::kLengthWordSize, l0);
  if (seekTo(file, position) != 0 || readWord(file, &l1) != 0) return ZUVED_OPEN_NOT_DATAEASE;
  position = advance(position + format::kLengthWordSize, l1);
  if (seekTo(file, position) != 0 || readWord(file, &l2) != 0) return ZUVED_OPEN_NOT_DATAEASE;

  s->fieldCount =
      static_cast<int16_t>(static_cast<int16_t>(l2) / static_cast<int16_t>(kFieldRecordSize));
  s->fieldTablePos = kFieldTablePos;
  if (seekTo(file, kFieldTablePos) != 0) return ZUVED_OPEN_NOT_DATAEASE;
  const int32_t tableRead = walkFieldTable(s);
  s->curField = nullptr;  // the walk's descriptor is gone with it
  if (tableRead != 0) return ZUVED_OPEN_NOT_DATAEASE;

  // The walk leaves the reader after the last whole record; with a table
  // length that is not a multiple of 16 that is not where L3 is, so the
  // choice table's length is read where choiceTablePos says it lies.
  uint32_t afterTable = advance(kFieldTablePos, l2);
  if (l2 % kFieldRecordSize != 0 && seekTo(file, afterTable) != 0) return ZUVED_OPEN_NOT_DATAEASE;
  if (readWord(file, &l3) != 0) return ZUVED_OPEN_NOT_DATAEASE;
  s->choiceTablePos = format::tableAfterLengthWord(afterTable);

  if (seekTo(file, advance(s->choiceTablePos, l3)) != 0 || readWord(file, &l4) != 0)
    return ZUVED_OPEN_NOT_DATAEASE;
  s->nameTablePos = format::tableAfterLengthWord(advance(s->choiceTablePos, l3));

  if (seekTo(file, advance(s->nameTablePos, l4)) != 0 || readWord(file, &l5) != 0)
    return ZUVED_OPEN_NOT_DATAEASE;
  s->textPoolPos = format::tableAfterLengthWord(advance(s->nameTablePos, l4));

  if (myFirstOpen(s) != 0) return ZUVED_OPEN_NO_DATA_FILE;

  s->fieldIndex = 0;
  s->recordCount = 0;
  s->recordPos = 0;
  s->inRead = 0;
  return ZUVED_OPEN_OK;
}
