// The rows of one export read and formatted on several threads, written in
// table order by the one writer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "export_row.h"
#include "writer.h"
#include "zuved/document.h"
#include "zuved/parallel_read.h"

namespace zuved::writers {

struct ParallelExport {
  Writer& writer;  // begun; receives every row in order
  // The database the table was made from; every document read must be
  // it, or rows would not fit the table.
  const zuved::DatabaseIdentity& identity;
  // The steps of the table's rows; its counts become those of the rows
  // written.
  ExportRow& steps;
  // Rows written so far and the data-file offset just past the last one.
  std::function<void(uint64_t rows, uint32_t position)> written;
};

// Exports the table of the documents that `open` gives (one per thread)
// with what one sequential read of the first would give.
zuved::ReadResult exportInParallel(const std::function<zuved::Document()>& open,
                                   ParallelExport& target,
                                   const zuved::ParallelReadOptions& options);

}  // namespace zuved::writers
