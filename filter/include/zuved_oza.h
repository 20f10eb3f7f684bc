/*
 * zuved_oza.h - the host-facing interface of the zuved_oza filter library.
 *
 * A host loads libzuved_oza.so, looks up VwGetRtns by name, and from then on
 * drives every document through the entry-point table that VwGetRtns fills.
 * The filter describes a document only by calling output routines that the
 * host installs by id (VwSetSoRtn); it reads files only through the host's
 * file object (HostFile).
 *
 * Everything here is plain C so that a C or a C++ host can include it.
 * Records handed between host and filter (FilterInfo, ColumnInfo, integer
 * values, position words) are in the machine's own byte order.
 */
#ifndef ZUVED_OZA_H
#define ZUVED_OZA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque to the host: the filter's per-document block and its buffered
 * reader over a HostFile. */
typedef struct DocumentContext DocumentContext;
typedef struct CharFile CharFile;

/* ------------------------------------------------------------------------ */
/* The host's file object.                                                  */
/* ------------------------------------------------------------------------ */

typedef struct HostFile HostFile;

/* Every routine returns 0 for success and any other value for failure. */

/* Slot 0. Closes the file; the filter does not use the object afterwards.
 * The status is not looked at. */
typedef int32_t (*HostFileCloseFn)(HostFile* file);

/* Slot 1. Reads up to `wanted` bytes to the start of `dest` and stores the
 * number read (never more than `wanted`) in *got; the position moves on by
 * that number. A count below `wanted` comes only where the file ends. At the
 * end of the file the routine either succeeds with 0 or fails. */
typedef int32_t (*HostFileReadFn)(HostFile* file, void* dest, uint32_t wanted, uint32_t* got);

/* Slot 3. Positions the next read: origin 0 is the start of the file, 2 its
 * end. The filter passes no other origin. Note: origin before offset. */
typedef int32_t (*HostFileSeekFn)(HostFile* file, uint32_t origin, int32_t offset);

/* Slot 4. Stores the offset, from the start of the file, at which the next
 * read begins. */
typedef int32_t (*HostFileTellFn)(HostFile* file, uint32_t* position);

/* Slot 6, the open service. Opens another file for reading and stores its
 * new HostFile in *out. `kind` is ZUVED_OPEN_PATH (name is a NUL-terminated
 * string) or ZUVED_OPEN_RELATIVE (name is a RelativeFileSpec). `mode` is
 * always 1. It is not given the HostFile whose slot it occupies; with kind 9
 * that object arrives inside the name record. On failure nothing it stored
 * is used. */
typedef int32_t (*HostFileOpenFn)(HostFile** out, uint32_t kind, const void* name, uint32_t mode);

/* The row of routine slots at the start of every HostFile. A host embeds
 * this record as the first member of its own file object. Slots 2 and 5 are
 * never called; the filter reads nothing past slot 6. */
struct HostFile {
  HostFileCloseFn close; /* slot 0 */
  HostFileReadFn read;   /* slot 1 */
  void* slot2;           /* slot 2, never called */
  HostFileSeekFn seek;   /* slot 3 */
  HostFileTellFn tell;   /* slot 4 */
  void* slot5;           /* slot 5, never called */
  HostFileOpenFn open;   /* slot 6 */
};

enum {
  ZUVED_SEEK_SET = 0, /* from the start of the file */
  ZUVED_SEEK_END = 2  /* from the end of the file */
};

enum {
  ZUVED_OPEN_PATH = 1,    /* name: a NUL-terminated string */
  ZUVED_OPEN_RELATIVE = 9 /* name: a RelativeFileSpec */
};

enum { ZUVED_BARE_NAME_SIZE = 256 };

/* The name record of kind 9: a bare file name (no directory part) to be
 * found beside `reference`. Valid only during the call of `open`. */
typedef struct RelativeFileSpec {
  HostFile* reference;
  char bareName[ZUVED_BARE_NAME_SIZE];
} RelativeFileSpec;

/* ------------------------------------------------------------------------ */
/* Identity.                                                                */
/* ------------------------------------------------------------------------ */

/* One entry of the exported table VwDezId (44 bytes). */
typedef struct FilterIdEntry {
  uint16_t fileId;
  uint8_t filterType;
  char filterName[41];
} FilterIdEntry;

enum { ZUVED_FILE_ID = 1205, ZUVED_FILTER_TYPE = 122, ZUVED_ID_ENTRIES = 10 };

/* Filled by every VwStreamOpen, whatever its result. */
typedef struct FilterInfo {
  uint16_t filterType; /* 122 */
  uint16_t word1;      /* 1 */
  char filterName[41]; /* "DataEase 4.x", NUL-terminated */
} FilterInfo;

/* Information items of VwGetInfo. */
enum {
  ZUVED_INFO_POSITION_SIZE = 1, /* u16: 8 */
  ZUVED_INFO_STATE_SIZE = 2,    /* u16: 3188 */
  ZUVED_INFO_ITEM3 = 3,         /* u16: 0 */
  ZUVED_INFO_ITEM4 = 4,         /* u16: 400 */
  ZUVED_INFO_ID_TABLE_SIZE = 5, /* u16: 440 */
  ZUVED_INFO_TYPE_COUNT = 6,    /* u16: 1 */
  ZUVED_INFO_FILE_IDS = 7,      /* u16 per type: 1205 */
  ZUVED_INFO_BUILD_DATE = 8,    /* 12 chars: "Oct 12 1995" */
  ZUVED_INFO_BUILD_TIME = 9,    /* 9 chars: "16:50:32" */
  ZUVED_INFO_ITEM10 = 10,       /* u16: 0 */
  ZUVED_INFO_ITEM11 = 11,       /* u16: 0 */
  ZUVED_INFO_MAGIC = 12         /* u32: 0x12345678 */
};

/* ------------------------------------------------------------------------ */
/* Column descriptions and values.                                          */
/* ------------------------------------------------------------------------ */

/* How the record loop delivers a column's values (ColumnInfo.valueKind). */
enum {
  ZUVED_VALUE_INT32 = 0,  /* int32_t in the machine's order */
  ZUVED_VALUE_FLOAT4 = 2, /* 4 bytes of an IEEE float, as stored (LE) */
  ZUVED_VALUE_FLOAT8 = 4, /* 8 bytes of an IEEE double, as stored (LE) */
  ZUVED_VALUE_STRING = 11 /* NUL-terminated bytes */
};

/* The 60-byte column description handed to SOColumn. Valid only during the
 * call. Members marked "number columns only" are not written for other
 * columns and hold what an earlier column left there. */
typedef struct ColumnInfo {
  uint16_t size;         /* 60 */
  uint16_t reserved;     /* not written */
  uint32_t width;        /* the field's display length */
  char name[40];         /* NUL-terminated unless 40 bytes long */
  uint16_t valueKind;    /* ZUVED_VALUE_* */
  uint16_t numberFormat; /* number columns only: 0, or 4 for floats */
  uint32_t numberAttr;   /* number columns only: 8 */
  uint16_t extent;       /* characters, or decimals of float columns */
  uint16_t numberFlag;   /* 1 for number columns but storage kind 2 */
} ColumnInfo;

/* ------------------------------------------------------------------------ */
/* Output routines, installed by id with VwSetSoRtn.                        */
/* ------------------------------------------------------------------------ */

/* A routine slot holds an address of this generic type; the host casts its
 * own routine to it, and the filter calls it through the type of its id. */
typedef void (*ZuvedRoutine)(void);

enum SORoutineId {
  SOBoundaryId = 13,
  SOFieldValueId = 17,
  SOColumnsBeginId = 21,
  SOColumnId = 23,
  SOColumnsEndId = 25,
  SOSectionKindId = 26,
  SOSectionParameterId = 28,
  ZUVED_ROUTINE_ID_MAX = 65
};

/* Kinds of SOBoundary. */
enum {
  ZUVED_BOUNDARY_FAILED = 2, /* no record could be delivered; position 0 */
  ZUVED_BOUNDARY_RECORD = 5  /* a record was delivered whole */
};

enum { ZUVED_SECTION_KIND = 2, ZUVED_SECTION_PARAMETER = 2154340 };

/* Every output routine receives the two user words as its last two
 * arguments. Only the answer of SOBoundary is looked at: its low 16 bits,
 * 0 to go on, anything else to stop. */
typedef int32_t (*SOBoundaryFn)(uint32_t kind, uint32_t position, uint32_t user1, uint32_t user2);
typedef int32_t (*SOFieldValueFn)(const void* value, uint32_t user1, uint32_t user2);
typedef int32_t (*SOColumnsBeginFn)(uint32_t user1, uint32_t user2);
typedef int32_t (*SOColumnFn)(const ColumnInfo* column, uint32_t user1, uint32_t user2);
typedef int32_t (*SOColumnsEndFn)(uint32_t user1, uint32_t user2);
typedef int32_t (*SOSectionKindFn)(uint32_t kind, uint32_t user1, uint32_t user2);
typedef int32_t (*SOSectionParameterFn)(uint32_t parameter, uint32_t zero, uint32_t user1,
                                        uint32_t user2);

/* ------------------------------------------------------------------------ */
/* The entry-point table.                                                   */
/* ------------------------------------------------------------------------ */

enum ZuvedEntry {
  ZUVED_ENTRY_STREAM_OPEN = 0,
  ZUVED_ENTRY_STREAM_SECTION = 1,
  ZUVED_ENTRY_STREAM_READ = 2,
  ZUVED_ENTRY_STREAM_TELL = 3,
  ZUVED_ENTRY_STREAM_SEEK = 4,
  ZUVED_ENTRY_GET_INFO = 5,
  ZUVED_ENTRY_GET_DATA = 6,
  ZUVED_ENTRY_SET_DATA = 7,
  ZUVED_ENTRY_LOCAL_UP = 8,
  ZUVED_ENTRY_LOCAL_DOWN = 9,
  ZUVED_ENTRY_ALLOC_PROC = 10,
  ZUVED_ENTRY_FREE_PROC = 11,
  ZUVED_ENTRY_SET_USER = 12,
  ZUVED_ENTRY_SET_SO_RTN = 13,
  ZUVED_ENTRY_STREAM_CLOSE = 14,
  ZUVED_ENTRY_RESERVED15 = 15, /* always null */
  ZUVED_ENTRY_RESERVED16 = 16, /* always null */
  ZUVED_ENTRY_STREAM_READ_RECORD = 17,
  ZUVED_ENTRY_DO_SPECIAL = 18, /* written only for a table of 19 entries */
  ZUVED_ENTRY_COUNT = 19
};

/* Open results. */
enum {
  ZUVED_OPEN_OK = 0,
  ZUVED_OPEN_NOT_DATAEASE = -2, /* header or field table unreadable/refused */
  ZUVED_OPEN_EMPTY = -3,        /* offset 0 unseekable or L0 unreadable */
  ZUVED_OPEN_NO_DATA_FILE = -5  /* the data file's name or open failed */
};

/* The position words of VwGetData/VwSetData: 8 bytes. */
typedef struct ZuvedPosition {
  uint32_t recordPos;
  uint32_t recordCount;
} ZuvedPosition;

/* Entry types, in table order. */
typedef int32_t (*VwStreamOpenFn)(CharFile* file, uint32_t unused, const char* name,
                                  FilterInfo* info, DocumentContext* ctx);
typedef int32_t (*VwStreamSectionFn)(CharFile* file, DocumentContext* ctx);
typedef int32_t (*VwStreamReadFn)(CharFile* file, DocumentContext* ctx);
typedef int32_t (*VwStreamTellFn)(CharFile* file, DocumentContext* ctx);
typedef int32_t (*VwStreamSeekFn)(CharFile* file, DocumentContext* ctx);
typedef int32_t (*VwGetInfoFn)(void* answer, uint32_t item, DocumentContext* ctx);
typedef void (*VwGetDataFn)(void* positionWords, DocumentContext* ctx);
typedef void (*VwSetDataFn)(const void* positionWords, DocumentContext* ctx);
typedef void (*VwLocalUpFn)(HostFile* file, CharFile** charFile, DocumentContext* ctx);
typedef void (*VwLocalDownFn)(CharFile* charFile, HostFile** file, DocumentContext* ctx);
typedef DocumentContext* (*VwAllocProcFn)(void);
typedef void (*VwFreeProcFn)(DocumentContext* ctx);
typedef void (*VwSetUserFn)(uint32_t user1, uint32_t user2, DocumentContext* ctx);
typedef void (*VwSetSoRtnFn)(uint32_t id, ZuvedRoutine routine, DocumentContext* ctx);
typedef void (*VwStreamCloseFn)(CharFile* file, DocumentContext* ctx);
typedef void (*VwStreamReadRecordFn)(CharFile* file, uint32_t position, DocumentContext* ctx);
typedef void (*VwDoSpecialFn)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);

/* The entry-point table by the routines' own types, in table order. */
typedef struct ZuvedEntryPoints {
  VwStreamOpenFn streamOpen;
  VwStreamSectionFn streamSection;
  VwStreamReadFn streamRead;
  VwStreamTellFn streamTell;
  VwStreamSeekFn streamSeek;
  VwGetInfoFn getInfo;
  VwGetDataFn getData;
  VwSetDataFn setData;
  VwLocalUpFn localUp;
  VwLocalDownFn localDown;
  VwAllocProcFn allocProc;
  VwFreeProcFn freeProc;
  VwSetUserFn setUser;
  VwSetSoRtnFn setSoRtn;
  VwStreamCloseFn streamClose;
  VwStreamReadRecordFn streamReadRecord;
  VwDoSpecialFn doSpecial; /* null unless the table had 19 entries */
} ZuvedEntryPoints;

/* Types the entries of `table`, a table of ZUVED_ENTRY_COUNT entries that
 * VwGetRtns has filled. */
static inline void zuvedTypeEntries(const ZuvedRoutine* table, ZuvedEntryPoints* out) {
  out->streamOpen = (VwStreamOpenFn)table[ZUVED_ENTRY_STREAM_OPEN];
  out->streamSection = (VwStreamSectionFn)table[ZUVED_ENTRY_STREAM_SECTION];
  out->streamRead = (VwStreamReadFn)table[ZUVED_ENTRY_STREAM_READ];
  out->streamTell = (VwStreamTellFn)table[ZUVED_ENTRY_STREAM_TELL];
  out->streamSeek = (VwStreamSeekFn)table[ZUVED_ENTRY_STREAM_SEEK];
  out->getInfo = (VwGetInfoFn)table[ZUVED_ENTRY_GET_INFO];
  out->getData = (VwGetDataFn)table[ZUVED_ENTRY_GET_DATA];
  out->setData = (VwSetDataFn)table[ZUVED_ENTRY_SET_DATA];
  out->localUp = (VwLocalUpFn)table[ZUVED_ENTRY_LOCAL_UP];
  out->localDown = (VwLocalDownFn)table[ZUVED_ENTRY_LOCAL_DOWN];
  out->allocProc = (VwAllocProcFn)table[ZUVED_ENTRY_ALLOC_PROC];
  out->freeProc = (VwFreeProcFn)table[ZUVED_ENTRY_FREE_PROC];
  out->setUser = (VwSetUserFn)table[ZUVED_ENTRY_SET_USER];
  out->setSoRtn = (VwSetSoRtnFn)table[ZUVED_ENTRY_SET_SO_RTN];
  out->streamClose = (VwStreamCloseFn)table[ZUVED_ENTRY_STREAM_CLOSE];
  out->streamReadRecord = (VwStreamReadRecordFn)table[ZUVED_ENTRY_STREAM_READ_RECORD];
  out->doSpecial = (VwDoSpecialFn)table[ZUVED_ENTRY_DO_SPECIAL];
}

/* ------------------------------------------------------------------------ */
/* Exported by name.                                                        */
/* ------------------------------------------------------------------------ */

#if defined(ZUVED_OZA_BUILDING)
#define ZUVED_EXPORT __attribute__((visibility("default")))
#else
#define ZUVED_EXPORT
#endif

/* Fills entries 0 to 17 of `table`, and entry 18 when the low 16 bits of
 * `entryCount` are 19 or more. */
ZUVED_EXPORT void VwGetRtns(ZuvedRoutine* table, uint32_t entryCount);
ZUVED_EXPORT void VwGetSectionData(uint32_t unused1, uint32_t unused2);
ZUVED_EXPORT void VwSetSectionData(uint32_t unused1, uint32_t unused2);
/* `count` zeroed bytes from the heap, or null; give them back with free(). */
ZUVED_EXPORT void* SUAlloc(uint32_t count, uint32_t unused);

ZUVED_EXPORT extern const FilterIdEntry VwDezId[ZUVED_ID_ENTRIES];
ZUVED_EXPORT extern const int32_t NTypesPerFilter;

typedef void (*VwGetRtnsFn)(ZuvedRoutine* table, uint32_t entryCount);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZUVED_OZA_H */
