// Reads a range of a table into frame parts on several threads: the range
// is cut into pieces at record boundaries, each piece read by a document of
// its own into columns of its own, so that no thread waits on another
// until the pieces are joined.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "frame_builder.h"
#include "zuved/document.h"

namespace zuved::python {

struct PartsRequest {
  uint32_t from = 0;           // data-file offset, a multiple of the record length
  std::optional<uint32_t> to;  // records that begin here or later are not read
  uint64_t rowsBefore = 0;     // rows of the table before `from`, for messages
  unsigned threads = 1;        // reading threads
  uint32_t pieceRecords = 0;   // record slots per piece; 0: chosen from the size
  uint32_t recordLength = 0;   // 0: unknown, the range read as one piece
  uint64_t dataSize = 0;       // of the data file when it was opened
};

struct PartsRead {
  std::vector<FramePart> parts;  // in table order
  zuved::ReadResult result;      // as one read of the range would end
  uint64_t rows = 0;
  // The read ended inside the range (the table ends there, or is damaged
  // there): nothing after it belongs to the table's read.
  bool endedTable = false;
};

// Reads the pieces of the range; `open` gives each reading thread a
// document of the database (called on that thread). The errors of a piece
// the read reaches are passed on.
PartsRead readParts(const std::function<zuved::Document()>& open, const PartsRequest& request,
                    const std::vector<ColumnPlan>& plan, const zuved::CodePage& codePage);

// The same range read by `doc` on this thread, as one piece.
PartsRead readPartsHere(zuved::Document& doc, const PartsRequest& request,
                        const std::vector<ColumnPlan>& plan, const zuved::CodePage& codePage);

// Fills `part.sharing` for its text columns: rows that hold the same text
// point at the first of them, while that pays (as few distinct texts).
void shareTexts(FramePart& part);

}  // namespace zuved::python
