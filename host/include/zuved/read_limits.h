// read_limits.h - the host library's limits and sizes in one place: how far
// the filter reads, how much of a definition file the examination reads,
// and how a read on several threads cuts and batches a table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuved {

// The filter's reading positions are 32-bit and signed where it seeks: a
// record is read only when it lies wholly within the first 2 GiB of the
// data file. Records past it are never reached, by a scan or a seek.
inline constexpr uint64_t kReadablePositionLimit = uint64_t{1} << 31;

// The limit in the words every reader gives it.
inline constexpr const char kReadablePositionWords[] =
    "past 2 GiB of the data file: positions are 32-bit";

namespace examine {

// The most of a definition file the check reads. Every position the format
// can name lies far below this; the rest of a bigger file is not examined.
inline constexpr uint64_t kDefinitionReadLimit = 4u << 20;

}  // namespace examine

// ---- A read on several threads (ParallelReadOptions' defaults) --------------

// Bytes of data held in all the reading threads' rings together.
inline constexpr size_t kDefaultReadAheadBytes = 1 << 20;
// A batch is cut at this many rows or this many bytes.
inline constexpr size_t kDefaultBatchRows = 16384;
inline constexpr size_t kDefaultBatchBytes = 1 << 20;
// Batches waiting, per reading thread.
inline constexpr size_t kDefaultQueuedBatches = 4;

// The fewest records of a whole range (ParallelReadOptions::wholeRanges)
// the ranges are cut to by default: fewer would be mostly overhead.
inline constexpr uint64_t kFewestRangeRecords = 4096;

}  // namespace zuved
