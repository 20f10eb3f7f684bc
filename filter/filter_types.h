// filter_types.h - the filter's own shared types: the document context with
// its FilterState, the buffered reader CharFile and the decoded field record.
//
// The host never sees inside these; it holds DocumentContext and CharFile
// only as opaque addresses (see zuved_oza.h).
#ifndef ZUVED_FILTER_TYPES_H
#define ZUVED_FILTER_TYPES_H

#include <cstddef>
#include <cstdint>

#include "database_format.h"
#include "zuved_oza.h"

namespace zuved {

inline constexpr uint32_t kBufferSize = 2048;      // CharFile buffer
inline constexpr size_t kFileNameSize = 4096;      // room for a full path
inline constexpr size_t kTextBufSize = 1026;       // every string value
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
  int16_t remaining;   // undelivered bytes; negative after a read at the end
  uint32_t bufLen;     // valid bytes in buffer, 0 to 2048
  uint32_t bufPos;     // file offset of buffer[0]
  uint8_t buffer[zuved::kBufferSize];
  const uint8_t* readPtr;
  HostFile* hostFile;  // not owned
};

namespace zuved {

// One field record of the definition file, decoded.
using FieldDescriptor = format::FieldRecord;

using enum format::FieldType;
using enum format::StorageKind;
using enum format::DigitsFormat;
using format::kFieldClassMaxAccepted;
using format::kTypeMaxAccepted;

// The value of dataFile that marks an open that failed: all bits set.
inline CharFile* failedCharFile() {
  return reinterpret_cast<CharFile*>(~static_cast<uintptr_t>(0));
}

// Everything the filter knows about one document. VwStreamOpen clears it
// whole before anything else.
struct FilterState {
  uint32_t recordPos;       // next scan starts here; during a record, its start
  uint32_t recordCount;     // records delivered since the open (or VwSetData)
  uint32_t fieldTablePos;   // always 40
  uint32_t choiceTablePos;
  uint32_t nameTablePos;
  uint32_t textPoolPos;
  CharFile* defFile;        // the definition file
  CharFile* dataFile;       // during a refill; failedCharFile() after a failure
  int16_t fieldCount;
  int16_t recordDataLen;    // sum of dataLen, in 16 bits
  const FieldDescriptor* curField;
  int16_t fieldIndex;
  int16_t stopRequested;    // low 16 bits of the last SOBoundary answer
  uint16_t inRead;          // 1 while VwStreamRead runs
  int16_t windowLen;        // valid bytes in window, 0 to 2048
  int32_t windowPos;        // data-file offset of window[0]
  char fileName[kFileNameSize];  // definition file's name, then data file's
  char textBuf[kTextBufSize];
  uint8_t window[kWindowSize];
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

#endif  // ZUVED_FILTER_TYPES_H
