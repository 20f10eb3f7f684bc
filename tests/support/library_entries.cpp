// library_entries.cpp - the entry table, typed.
#include "library_entries.h"

namespace zuved::testing {

LibraryEntries LibraryEntries::load() {
  ZuvedRoutine table[ZUVED_ENTRY_COUNT] = {};
  VwGetRtns(table, ZUVED_ENTRY_COUNT);
  LibraryEntries e;
  zuvedTypeEntries(table, &e);
  return e;
}

}  // namespace zuved::testing
