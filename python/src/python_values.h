// Turns collected columns into numpy arrays and Python objects. Called with
// the interpreter's lock held.
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "frame_builder.h"
#include "frame_parts.h"

namespace zuved::python {

// A str from UTF-8; bytes that are not UTF-8 (text read with the "raw"
// code page) are kept as lone surrogates, so that nothing is lost.
pybind11::object decodeText(std::string_view utf8);

// (role, data, extra): integers (values, mask), floats (values, None),
// text (object array, None), choices (codes, categories), dates (int64
// nanoseconds since the epoch with NaT as its minimum, None), times and
// empty columns (object array, None). Frees the column's buffers.
pybind11::tuple columnToPython(const ColumnPlan& plan, ColumnData& column);

// The same for column `k` of a frame read in parts, the parts' columns
// joined in their order. Frees the parts' buffers of the column.
pybind11::tuple partsColumnToPython(const ColumnPlan& plan, std::vector<FramePart>& parts,
                                    size_t k);

// The Python value of row `index` of a column: int, float, str, date,
// time or None.
pybind11::object cellToPython(const ColumnPlan& plan, const ColumnData& column, size_t index);

}  // namespace zuved::python
