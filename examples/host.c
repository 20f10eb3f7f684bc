/* host.c - a complete host in plain C: loads the filter, serves it files through stdio and prints
 * a database as tab-separated text.
 *
 *   host LIBRARY DEFINITION-FILE
 *
 * prints the column names, one line per record, and "records: N" at the end. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zuved_oza.h"

/* ---- The host's file object: a HostFile over a stdio stream. ---- */

typedef struct StdioFile {
  HostFile routines; /* first, so the filter's HostFile* is ours */
  FILE* stream;
  char path[4096];
} StdioFile;

static HostFile* openStdioFile(const char* path);

static int32_t stdioClose(HostFile* file) {
  StdioFile* f = (StdioFile*)file;
  fclose(f->stream);
  free(f);
  return 0;
}

static int32_t stdioRead(HostFile* file, void* dest, uint32_t wanted, uint32_t* got) {
  StdioFile* f = (StdioFile*)file;
  size_t n = fread(dest, 1, wanted, f->stream);
  *got = (uint32_t)n;
  return n < wanted && ferror(f->stream) ? -1 : 0;
}

static int32_t stdioSeek(HostFile* file, uint32_t origin, int32_t offset) {
  StdioFile* f = (StdioFile*)file;
  return fseek(f->stream, offset, origin == ZUVED_SEEK_END ? SEEK_END : SEEK_SET) == 0 ? 0 : -1;
}

static int32_t stdioTell(HostFile* file, uint32_t* position) {
  StdioFile* f = (StdioFile*)file;
  long at = ftell(f->stream);
  if (at < 0) return -1;
  *position = (uint32_t)at;
  return 0;
}

/* The open service: a name as it stands, or a bare name beside the reference file. */
static int32_t stdioOpen(HostFile** out, uint32_t kind, const void* name, uint32_t mode) {
  char path[4096];
  (void)mode;
  if (kind == ZUVED_OPEN_PATH) {
    if (snprintf(path, sizeof path, "%s", (const char*)name) >= (int)sizeof path) return -1;
  } else if (kind == ZUVED_OPEN_RELATIVE) {
    const RelativeFileSpec* spec = (const RelativeFileSpec*)name;
    const char* refPath = ((const StdioFile*)spec->reference)->path;
    const char* slash = strrchr(refPath, '/');
    int dirLen = slash ? (int)(slash - refPath + 1) : 0;
    if (snprintf(path, sizeof path, "%.*s%s", dirLen, refPath, spec->bareName) >= (int)sizeof path)
      return -1;
  } else {
    return -1;
  }
  *out = openStdioFile(path);
  return *out ? 0 : -1;
}

static HostFile* openStdioFile(const char* path) {
  StdioFile* f = calloc(1, sizeof *f);
  if (!f || strlen(path) >= sizeof f->path) {
    free(f);
    return NULL;
  }
  f->stream = fopen(path, "rb");
  if (!f->stream) {
    free(f);
    return NULL;
  }
  strcpy(f->path, path);
  f->routines.close = stdioClose;
  f->routines.read = stdioRead;
  f->routines.seek = stdioSeek;
  f->routines.tell = stdioTell;
  f->routines.open = stdioOpen;
  return &f->routines;
}

/* ---- The output routines. ---- */

enum { kMaxColumns = 1024 };

typedef struct Table {
  uint16_t kinds[kMaxColumns]; /* each column's ZUVED_VALUE_* */
  uint16_t decimals[kMaxColumns];
  int columns;
  int field; /* the next value's column in the record */
  long records;
} Table;

/* One table per open document; the first user word, set with VwSetUser, says which. */
static Table tables[1];

static Table* tableOf(uint32_t user1) { return &tables[user1]; }

static int32_t onColumn(const ColumnInfo* column, uint32_t user1, uint32_t user2) {
  Table* t = tableOf(user1);
  (void)user2;
  if (t->columns == kMaxColumns) return 0;
  printf("%s%.40s", t->columns ? "\t" : "", column->name);
  t->kinds[t->columns] = column->valueKind;
  t->decimals[t->columns] = column->extent;
  ++t->columns;
  return 0;
}

static int32_t onColumnsEnd(uint32_t user1, uint32_t user2) {
  (void)user1;
  (void)user2;
  printf("\n");
  return 0;
}

/* Floating-point values arrive as their stored little-endian bytes. */
static double storedFloat(const unsigned char* b, uint16_t kind) {
  if (kind == ZUVED_VALUE_FLOAT4) {
    uint32_t bits =
        (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
  }
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
  double d;
  memcpy(&d, &bits, sizeof d);
  return d;
}

/* A value is valid only during the call: print it now. */
static int32_t onValue(const void* value, uint32_t user1, uint32_t user2) {
  Table* t = tableOf(user1);
  int column = t->field++;
  uint16_t kind = column < t->columns ? t->kinds[column] : ZUVED_VALUE_STRING;
  (void)user2;
  if (column > 0) printf("\t");
  if (!value) return 0; /* an empty field */
  switch (kind) {
    case ZUVED_VALUE_INT32: printf("%d", (int)*(const int32_t*)value); break;
    case ZUVED_VALUE_FLOAT4:
    case ZUVED_VALUE_FLOAT8:
      printf("%.*f", (int)t->decimals[column], storedFloat(value, kind));
      break;
    default: printf("%s", (const char*)value); break;
  }
  return 0;
}

/* 0 to go on after a record; stop at the end of the data (kind 2). */
static int32_t onBoundary(uint32_t kind, uint32_t position, uint32_t user1, uint32_t user2) {
  Table* t = tableOf(user1);
  (void)position;
  (void)user2;
  if (kind != ZUVED_BOUNDARY_RECORD) return 1;
  printf("\n");
  t->field = 0;
  ++t->records;
  return 0;
}

/* ---- Driving one document, in the order the filter expects. ---- */

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s LIBRARY DEFINITION-FILE\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  VwGetRtnsFn getRtns;
  *(void**)&getRtns = dlsym(library, "VwGetRtns");
  if (!getRtns) {
    fprintf(stderr, "no VwGetRtns in %s\n", argv[1]);
    return 2;
  }
  HostFile* definition = openStdioFile(argv[2]);
  if (!definition) {
    fprintf(stderr, "cannot open %s\n", argv[2]);
    return 2;
  }

  ZuvedRoutine table[ZUVED_ENTRY_COUNT];
  getRtns(table, ZUVED_ENTRY_COUNT);
  ZuvedEntryPoints e;
  zuvedTypeEntries(table, &e); /* the table by the routines' own types */

  DocumentContext* ctx = e.allocProc();
  CharFile* def;
  e.localUp(definition, &def, ctx); /* resets every output routine slot */
  e.setSoRtn(SOColumnId, (ZuvedRoutine)onColumn, ctx);
  e.setSoRtn(SOColumnsEndId, (ZuvedRoutine)onColumnsEnd, ctx);
  e.setSoRtn(SOFieldValueId, (ZuvedRoutine)onValue, ctx);
  e.setSoRtn(SOBoundaryId, (ZuvedRoutine)onBoundary, ctx);
  e.setUser(0, 0, ctx);
  FilterInfo info;
  int32_t opened = e.streamOpen(def, 0, argv[2], &info, ctx);
  if (opened == ZUVED_OPEN_OK) {
    e.streamSection(def, ctx); /* one SOColumn per field */
    e.streamRead(def, ctx);    /* until a boundary answers non-zero */
    printf("records: %ld\n", tables[0].records);
  } else {
    fprintf(stderr, "%s: not opened (%d)\n", argv[2], (int)opened);
  }
  HostFile* back;
  e.localDown(def, &back, ctx); /* the host file comes back unclosed */
  e.freeProc(ctx);
  back->close(back);
  dlclose(library);
  return opened == ZUVED_OPEN_OK ? 0 : 1;
}
