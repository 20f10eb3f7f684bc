// Why a read ended, told once for every reader of the host library: from
// the filter's end, the data file's identity before and after, and the
// status byte where reading stopped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zuved/document.h"
#include "zuved/host_files.h"

namespace zuved::detail {

struct DataFileProbe {
  std::string path;   // on disk, looked at again for its identity; empty in memory
  uint64_t size = 0;  // when it was opened
  std::optional<FileIdentity> identity;  // when it was opened
  uint32_t recordLength = 0;
  const OpenService* service = nullptr;  // reads the bytes where reading stopped
};

// Fills the reason of `result` and what goes with it.
void explainEnd(ReadResult& result, const DataFileProbe& probe);

// Marks `result` DataFileChanged when the data file is no longer what the
// probe found at the open; true when it did.
bool markChanged(ReadResult& result, const DataFileProbe& probe);

}  // namespace zuved::detail
