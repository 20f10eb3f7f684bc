// stream_open.cpp - VwStreamOpen: the header walk, the field table and the data file's check.
#include "definition/stream_open.h"

#include <cstring>
#include <optional>

#include "definition/field_record.h"
#include "interface/identity.h"
#include "io/char_file.h"
#include "io/data_window.h"

namespace zuved {
namespace {

// A little-endian length word through the reader; none at the end.
std::optional<uint16_t> readWord(CharFile* file) {
  int16_t lo = VwCharGet(file);
  if (lo == -1) return std::nullopt;
  int16_t hi = VwCharGet(file);
  if (hi == -1) return std::nullopt;
  return static_cast<uint16_t>(lo | hi << 8);
}

int32_t seekTo(CharFile* file, uint32_t position) {
  return VwCharSeek(file, static_cast<int32_t>(position), 0);
}

// The walk's reader of a length word: a seek to it, then its two bytes.
struct SeekAndRead {
  CharFile* file;
  std::optional<uint16_t> operator()(format::LengthWord, uint32_t position) const {
    if (seekTo(file, position) != 0) return std::nullopt;
    return readWord(file);
  }
};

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

// One seek to the field table, then every record in one sequential pass,
// each checked and its data length summed: 0, or -1 for a record that
// cannot be read or is refused, and for a table without records.
int32_t walkFieldTable(FilterState* s) {
  s->curField = nullptr;
  s->recordDataLen = 0;
  if (seekTo(s->defFile, s->fieldTablePos) != 0) return -1;
  FieldDescriptor descriptor;
  uint32_t position = s->fieldTablePos;
  const format::FieldTablePass pass =
      format::passFieldTable(s->fieldCount, [&](uint32_t) -> std::optional<FieldDescriptor> {
        if (get_field(s->defFile, position, &position, &descriptor) != 0) return std::nullopt;
        return descriptor;
      });
  s->recordDataLen = pass.recordDataLen;
  return pass.end == format::FieldTableEnd::kWhole ? 0 : -1;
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

  // One seek per leading block.
  format::DefinitionLayout layout;
  if (!format::walkToFieldTable(layout, SeekAndRead{file}))
    return layout.fault == format::WalkFault::kFirstWordMissing ? ZUVED_OPEN_EMPTY
                                                                : ZUVED_OPEN_NOT_DATAEASE;
  s->fieldCount = static_cast<int16_t>(layout.fieldCount);
  s->fieldTablePos = layout.fieldTablePos;
  const int32_t tableRead = walkFieldTable(s);
  s->curField = nullptr;  // the walk's descriptor is gone with it
  if (tableRead != 0) return ZUVED_OPEN_NOT_DATAEASE;

  // The pass leaves the reader after the last whole record, which is where
  // L3 stands when the table length is a multiple of 16; otherwise L3 is
  // read where choiceTablePos says it lies.
  const bool readerOnL3 = *layout.words[format::kFieldTableLength].value % kFieldRecordSize == 0;
  const bool walked = format::walkPastFieldTable(
      layout, [file, readerOnL3](format::LengthWord k, uint32_t position) {
        if (k == format::kChoiceTableLength && readerOnL3) return readWord(file);
        return SeekAndRead{file}(k, position);
      });
  s->choiceTablePos = layout.choiceTablePos;
  s->nameTablePos = layout.nameTablePos;
  s->textPoolPos = layout.textPoolPos;
  if (!walked) return ZUVED_OPEN_NOT_DATAEASE;

  if (myFirstOpen(s) != 0) return ZUVED_OPEN_NO_DATA_FILE;

  s->fieldIndex = 0;
  s->recordCount = 0;
  s->recordPos = 0;
  s->inRead = 0;
  return ZUVED_OPEN_OK;
}
