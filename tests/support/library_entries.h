// library_entries.h - the library's entry-point table, fetched through
// VwGetRtns and typed, as a host sees it.
#ifndef ZUVED_TESTS_LIBRARY_ENTRIES_H
#define ZUVED_TESTS_LIBRARY_ENTRIES_H

#include "zuved_oza.h"

namespace zuved::testing {

struct LibraryEntries {
  VwStreamOpenFn streamOpen = nullptr;
  VwStreamSectionFn streamSection = nullptr;
  VwStreamReadFn streamRead = nullptr;
  VwStreamTellFn streamTell = nullptr;
  VwStreamSeekFn streamSeek = nullptr;
  VwGetInfoFn getInfo = nullptr;
  VwGetDataFn getData = nullptr;
  VwSetDataFn setData = nullptr;
  VwLocalUpFn localUp = nullptr;
  VwLocalDownFn localDown = nullptr;
  VwAllocProcFn allocProc = nullptr;
  VwFreeProcFn freeProc = nullptr;
  VwSetUserFn setUser = nullptr;
  VwSetSoRtnFn setSoRtn = nullptr;
  VwStreamCloseFn streamClose = nullptr;
  VwStreamReadRecordFn streamReadRecord = nullptr;
  VwDoSpecialFn doSpecial = nullptr;

  // Calls VwGetRtns with a table of ZUVED_ENTRY_COUNT entries.
  static LibraryEntries load();
};

}  // namespace zuved::testing

#endif  // ZUVED_TESTS_LIBRARY_ENTRIES_H
