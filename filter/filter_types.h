// filter_types.h - the filter's own shared types: the document context with
// its FilterState, the buffered reader CharFile and the decoded field record.
//
// The host never sees inside these; it holds DocumentContext and CharFile
// only as opaque addresses (see zuved_oza.h).
//
// The filter's own routines keep to one convention. Arguments: the file read
// first, then the other inputs, then where the result goes, then the document
// context or its FilterState last. Results: 0 for success and -1 for failure;
// a routine that finds something returns it (a window index, a position, a
// pointer) with -1 or null for "not found", and a question is a bool. The
// routines that the library's contract names (the Vw* operations, myget and
// the other my* routines, get_field, SetUpCellWidths, the load_* formatters,
// get_double, get_4_byte_double) keep the arguments and results it gives
// them. Helpers of our own are named in lowerCamelCase; those beside a
// reader's inline operations begin with char (charTake, charStandAt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "database_format.h"
#include "zuved_oza.h"

namespace zuved {

inline constexpr uint32_t kBufferSize = 2048;  // CharFile buffer
inline constexpr size_t kFileNameSize = 4096;  // room for a full path
inline constexpr size_t kTextBufSize = 1026;   // every string value
inline constexpr int kRoutineSlots = 65;

// The format's facts the filter reads by.
using format::kFieldRecordSize;
using format::kFieldTablePos;
using format::kWindowSize;

}  // namespace zuved

// The buffered byte reader over a HostFile. The reader's position, the file
// offset of the next byte VwCharGet delivers, is bufPos + bufLen - remaining.
// Whenever remaining >= 1, readPtr == buffer + bufLen - remaining.
struct CharFile {
  int16_t remaining;  // undelivered bytes; negative after a read at the end
  uint32_t bufLen;    // valid bytes in buffer, 0 to 2048
  uint32_t bufPos;    // file offset of buffer[0]
  uint8_t buffer[zuved::kBufferSize];
  const uint8_t* readPtr;
  HostFile* hostFile;  // not owned
  // Counts every change of what buffer holds (each refill, each seek that
  // leaves it), so that what was decoded from the buffered bytes can be
  // reused for as long as they stay.
  uint32_t fills;
};

namespace zuved {

// One field record of the definition file, decoded.
using FieldDescriptor = format::FieldRecord;

using enum format::FieldType;
using enum format::StorageKind;
using enum format::DigitsFormat;
using format::kFieldClassMaxAccepted;
using format::kTypeMaxAccepted;

// A choice list as the reader's buffer holds it: its count byte and the
// buffer indexes at which its texts begin.
struct ChoiceListPlan {
  uint8_t state;    // kPlanUnbuilt, kPlanReady or kPlanUnusable
  uint8_t count;    // the list's count byte
  uint16_t usable;  // texts whose zero byte is buffered, from the first
  uint16_t first;   // their starts in FieldPlan::textStart, then one more
};

// A digit mask as the reader's buffer holds it: the characters a walk of
// the mask reads, up to its zero byte or the display length.
struct MaskPlan {
  uint8_t state;      // kPlanUnbuilt, kPlanReady or kPlanUnusable
  uint16_t at;        // buffer index of the mask's first character
  uint16_t consumed;  // characters the walk reads, its zero byte included
};

inline constexpr uint8_t kPlanUnbuilt = 0;
inline constexpr uint8_t kPlanReady = 1;
inline constexpr uint8_t kPlanUnusable = 2;
inline constexpr int kPlanFields = kBufferSize / kFieldRecordSize;
inline constexpr int kPlanTexts = kBufferSize + kPlanFields;

// The field table, and the choice lists and masks met so far, decoded from
// the definition file's buffered bytes. It holds while the reader named in
// it has not changed its buffer since (CharFile::fills); the record loop
// then takes the decoded forms instead of reading the bytes again, and puts
// the reader where the reads would have left it.
struct FieldPlan {
  const CharFile* file;  // null: no plan
  uint32_t fills;
  int16_t fieldCount;
  uint16_t textsUsed;
  FieldDescriptor fields[kPlanFields];
  ChoiceListPlan choices[kPlanFields];
  MaskPlan masks[kPlanFields];
  uint16_t textStart[kPlanTexts];
};

// The value of dataFile that marks an open that failed: all bits set.
inline CharFile* failedCharFile() {
  return reinterpret_cast<CharFile*>(~static_cast<uintptr_t>(0));
}

// Everything the filter knows about one document. VwStreamOpen clears it
// whole before anything else.
struct FilterState {
  uint32_t recordPos;      // next scan starts here; during a record, its start
  uint32_t recordCount;    // records delivered since the open (or VwSetData)
  uint32_t fieldTablePos;  // always 40
  uint32_t choiceTablePos;
  uint32_t nameTablePos;
  uint32_t textPoolPos;
  CharFile* defFile;   // the definition file
  CharFile* dataFile;  // during a refill; failedCharFile() after a failure
  int16_t fieldCount;
  int16_t recordDataLen;  // sum of dataLen, in 16 bits
  const FieldDescriptor* curField;
  int16_t fieldIndex;
  int16_t stopRequested;         // low 16 bits of the last SOBoundary answer
  uint16_t inRead;               // 1 while VwStreamRead runs
  int16_t windowLen;             // valid bytes in window, 0 to 2048
  int32_t windowPos;             // data-file offset of window[0]
  char fileName[kFileNameSize];  // definition file's name, then data file's
  char textBuf[kTextBufSize];
  uint8_t window[kWindowSize];
  FieldPlan plan;  // decoded definition bytes, see FieldPlan
};

}  // namespace zuved

// One open document: the filter's state, the host's output routines by slot,
// and the two user words passed to every output routine.
struct DocumentContext {
  zuved::FilterState state;
  ZuvedRoutine routines[zuved::kRoutineSlots];
  uint32_t userWord1;
  uint32_t userWord2;
};

// The context is taken from the heap and cleared byte by byte, and
// VwStreamOpen clears the state the same way: no member may need more.
static_assert(std::is_trivially_copyable_v<DocumentContext>);
