// What the zuved module keeps per connection: the filter found for its
// tables, and the count of records they read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "zuved/filter_library.h"

namespace zuved::sqlite {

struct ModuleState {
  std::shared_ptr<const FilterLibrary> defaultFilter;  // loaded at the first table
  std::atomic<uint64_t> recordsRead{0};

  // The filter a table names, else the one found beside the extension;
  // throws zuved::Error.
  std::shared_ptr<const FilterLibrary> filterFor(const std::optional<std::string>& named);
};

// The filter library beside this extension: $ZUVED_FILTER, else in the
// extension's own directory (installed), else in the build tree's filter/
// beside it, else where the host library looks.
std::string locateFilter();

}  // namespace zuved::sqlite
