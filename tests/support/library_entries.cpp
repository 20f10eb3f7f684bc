// library_entries.cpp - the entry table, typed.
#include "library_entries.h"

#include <type_traits>

namespace zuved::testing {

LibraryEntries LibraryEntries::load() {
  ZuvedRoutine table[ZUVED_ENTRY_COUNT] = {};
  VwGetRtns(table, ZUVED_ENTRY_COUNT);
  auto as = [&](int entry, auto& slot) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(table[entry]);
  };
  LibraryEntries e;
  as(ZUVED_ENTRY_STREAM_OPEN, e.streamOpen);
  as(ZUVED_ENTRY_STREAM_SECTION, e.streamSection);
  as(ZUVED_ENTRY_STREAM_READ, e.streamRead);
  as(ZUVED_ENTRY_STREAM_TELL, e.streamTell);
  as(ZUVED_ENTRY_STREAM_SEEK, e.streamSeek);
  as(ZUVED_ENTRY_GET_INFO, e.getInfo);
  as(ZUVED_ENTRY_GET_DATA, e.getData);
  as(ZUVED_ENTRY_SET_DATA, e.setData);
  as(ZUVED_ENTRY_LOCAL_UP, e.localUp);
  as(ZUVED_ENTRY_LOCAL_DOWN, e.localDown);
  as(ZUVED_ENTRY_ALLOC_PROC, e.allocProc);
  as(ZUVED_ENTRY_FREE_PROC, e.freeProc);
  as(ZUVED_ENTRY_SET_USER, e.setUser);
  as(ZUVED_ENTRY_SET_SO_RTN, e.setSoRtn);
  as(ZUVED_ENTRY_STREAM_CLOSE, e.streamClose);
  as(ZUVED_ENTRY_STREAM_READ_RECORD, e.streamReadRecord);
  as(ZUVED_ENTRY_DO_SPECIAL, e.doSpecial);
  return e;
}

}  // namespace zuved::testing
