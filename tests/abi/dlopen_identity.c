/* A host in plain C: includes only the public header, links nothing of
 * ours, loads the filter at run time and asks who it is. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "zuved_oza.h"

/* Loads the library named on the command line, fetches its three exports by name, and prints the
   filter's name, ids, magic number and build date. The entry table has to be filled and typed
   before getInfo can be called. The exit code is 2 for wrong usage and 1 for a failed load,
   export, table or query. */
int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  VwGetRtnsFn getRtns;
  *(void**)&getRtns = dlsym(lib, "VwGetRtns");
  const FilterIdEntry* ids = (const FilterIdEntry*)dlsym(lib, "VwDezId");
  const int32_t* types = (const int32_t*)dlsym(lib, "NTypesPerFilter");
  if (getRtns == NULL || ids == NULL || types == NULL) {
    fprintf(stderr, "missing export\n");
    return 1;
  }

  ZuvedRoutine table[ZUVED_ENTRY_COUNT];
  /* Entries the library does not set stay null, which the test of the reserved entry below relies
     on. */
  memset(table, 0, sizeof table);
  getRtns(table, ZUVED_ENTRY_COUNT);
  ZuvedEntryPoints entries;
  zuvedTypeEntries(table, &entries);
  VwGetInfoFn getInfo = entries.getInfo;
  if (entries.doSpecial == NULL || table[ZUVED_ENTRY_RESERVED15] != NULL) {
    fprintf(stderr, "unexpected entry table\n");
    return 1;
  }

  uint16_t fileId = 0;
  uint32_t magic = 0;
  char date[12] = {0};
  if (getInfo(&fileId, ZUVED_INFO_FILE_IDS, NULL) != 1 ||
      getInfo(&magic, ZUVED_INFO_MAGIC, NULL) != 1 ||
      getInfo(date, ZUVED_INFO_BUILD_DATE, NULL) != 1) {
    fprintf(stderr, "VwGetInfo refused an item\n");
    return 1;
  }
  printf("%s\n", ids[0].filterName);
  printf("fileId=%u type=%u types=%d magic=%08x date=%s\n", (unsigned)fileId,
         (unsigned)ids[0].filterType, (int)*types, (unsigned)magic, date);
  /* ids and types point into the library, so they are printed before it is closed. */
  dlclose(lib);
  return 0;
}
