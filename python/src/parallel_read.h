// Reads a database on disk in several parts at once: each part of the data
// file, cut at record boundaries, through a document of its own in a
// thread of its own, the parts joined in file order afterwards.
#pragma once

#include <cstdint>
#include <functional>

#include "frame_builder.h"
#include "zuved/document.h"

namespace zuved::python {

struct PartedRead {
  zuved::ReadResult result;  // as one read from the start would end
  ZuvedPosition after{};     // where that read would leave the document
};

// Reads `document` from its position to the end of its data into `builder`,
// in at most `parts` parts; opens the other parts' documents with `open`.
// The result is the same as document.read(builder): a part is used only
// when the part before it ran into its end, not into an end mark or a
// damaged record.
PartedRead readInParts(zuved::Document &document, FrameBuilder &builder,
                       const std::function<zuved::Document()> &open,
                       const std::function<FrameBuilder()> &newBuilder, uint32_t recordLength,
                       unsigned parts);

}  // namespace zuved::python
