// What the stage benchmarks share: the benchmark table held in memory, the
// same table on disk, and the filter library loaded as the host loads it.
#pragma once

#include <memory>
#include <string>

#include "zuved/host.h"
#include "zuved/maker/database_builder.h"

namespace zuved::bench {

inline constexpr uint32_t kFixtureRecords = 20000;
inline constexpr const char kDefinitionName[] = "BENCH.DBA";
inline constexpr const char kDataName[] = "BENCH.dbm";

struct Fixture {
  maker::BuiltDatabase built;
  MemoryOpenService memory;  // both files, for the in-memory host files
  std::string directory;     // both files on disk, removed at exit
  uint32_t liveRecords = 0;
  std::shared_ptr<const FilterLibrary> filter;
};

// Built on first use, kept for the whole run.
Fixture& fixture();

}  // namespace zuved::bench
