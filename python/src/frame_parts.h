// Reads a range of a table into frame parts: each range the host library's
// reader cuts is built on its reading thread into columns of its own, so
// that no thread waits on another until the parts are joined.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "frame_builder.h"
#include "zuved/document.h"
#include "zuved/parallel_read.h"

namespace zuved::python {

struct PartsRead {
  std::vector<FramePart> parts;  // in table order
  zuved::ReadResult result;      // as one read of the range would end
  uint64_t rows = 0;
  // The read ended inside the range (the table ends there, or is damaged
  // there): nothing after it belongs to the table's read.
  bool endedTable = false;
};

// Reads the part of the table that `options` names (its range, threads,
// identity) through the host library's range reader, each of its ranges
// into a part of its own; `open` gives each reading thread a document of
// the database, whose records and data file (as first opened) are
// `recordLength` and `dataSize` long. The errors of a range the read
// reaches are passed on.
PartsRead readParts(const std::function<zuved::Document()>& open,
                    const zuved::ParallelReadOptions& options, const std::vector<ColumnPlan>& plan,
                    const zuved::CodePage& codePage, uint32_t recordLength, uint64_t dataSize);

// Fills `part.sharing` for its text columns: rows that hold the same text
// point at the first of them, while that pays (as few distinct texts).
void shareTexts(FramePart& part);

}  // namespace zuved::python
