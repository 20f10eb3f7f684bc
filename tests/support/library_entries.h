// library_entries.h - the library's entry-point table as a host sees it, fetched and typed.
//
// Fetched through VwGetRtns into the public header's table of typed routines.
#pragma once

#include "zuved_oza.h"

namespace zuved::testing {

struct LibraryEntries : ZuvedEntryPoints {
  // Calls VwGetRtns with a table of ZUVED_ENTRY_COUNT entries.
  static LibraryEntries load();
};

}  // namespace zuved::testing
