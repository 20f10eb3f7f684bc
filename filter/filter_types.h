// filter_types.h - the filter's own shared types: the document context with
// its FilterState, the buffered reader CharFile and the decoded field record.
//
// The host never sees inside these; it holds DocumentContext and CharFile
// only as opaque addresses (see zuved_oza.h).
#ifndef ZUVED_FILTER_TYPES_H
#define ZUVED_FILTER_TYPES_H

#include <cstddef>
#include <cstdint>

#include "zuved_oza.h"

namespace zuved {

inline constexpr uint32_t kBufferSize = 2048;      // CharFile buffer
inline constexpr uint32_t kWindowSize = 2048;      // data window
inline constexpr size_t kFileNameSize = 4096;      // room for a full path
inline constexpr size_t kTextBufSize = 1026;       // every string value
inline constexpr int kRoutineSlots = 65;
inline constexpr uint32_t kFieldTablePos = 40;     // fixed by the format
inline constexpr uint32_t kFieldRecordSize = 16;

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

// One field record of the definition file, decoded. 16-bit members hold the
// little-endian disk word; 8-bit members the disk byte unchanged.
struct FieldDescriptor {
  uint16_t nameOffset;
  uint8_t type;
  uint8_t displayLen;
  uint8_t subtype;
  uint8_t splitLen;
  uint8_t format;
  uint8_t dataLen;
  uint8_t spare8;
  uint16_t dataOffset;
  uint8_t spare11;
  uint8_t spare12;
  uint8_t fieldClass;
  uint16_t spare14;
};

enum FieldType : uint8_t {
  kTypeText = 1,
  kTypeDigits = 2,
  kTypeNumber = 3,
  kTypeDate = 4,
  kTypeTime = 5,
  kTypeChoice = 8,
  kTypeMaxAccepted = 8,
};
inline constexpr uint8_t kFieldClassMaxAccepted = 4;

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
