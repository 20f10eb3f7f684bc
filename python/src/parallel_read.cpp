// Reads the parts of a data file on threads of their own and joins them in order.
#include "parallel_read.h"

#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace zuved::python {

// Part 0 runs on the caller's own document and builder, the others on their own. `recordLength`
// must not be 0 when data lies past the start, as the count of records divides by it.
PartedRead readInParts(zuved::Document &document, FrameBuilder &builder,
                       const std::function<zuved::Document()> &open,
                       const std::function<FrameBuilder()> &newBuilder, uint32_t recordLength,
                       unsigned parts) {
  const ZuvedPosition start = document.position();
  const uint64_t size = document.dataFileSize();
  const uint64_t records = size > start.recordPos ? (size - start.recordPos) / recordLength : 0;
  // No part is left without a record; a tail shorter than a record isn't counted, but falls to the
  // last part, which has no end set.
  if (parts > records) parts = static_cast<unsigned>(records);
  if (parts < 2) {
    PartedRead whole;
    whole.result = document.read(builder);
    whole.after = document.position();
    return whole;
  }

  // Part k reads from begin[k] up to begin[k + 1]; the last to the end.
  std::vector<uint32_t> begin(parts);
  // The division comes before the last multiplication, so cuts fall on whole records: 10 records
  // in 3 parts begin at records 0, 3 and 6.
  for (unsigned k = 0; k < parts; ++k)
    begin[k] = static_cast<uint32_t>(start.recordPos + records * k / parts * recordLength);
  // Sized before the threads start; each thread writes only at its own index, so no lock is
  // needed.
  std::vector<std::optional<zuved::Document>> documents(parts);
  std::vector<std::optional<FrameBuilder>> builders(parts);
  std::vector<zuved::ReadResult> results(parts);
  std::vector<ZuvedPosition> after(parts);
  std::vector<std::exception_ptr> failures(parts);

  auto readPart = [&](unsigned k) {
    try {
      zuved::Document &doc = k == 0 ? document : *documents[k];
      FrameBuilder &b = k == 0 ? builder : *builders[k];
      if (k > 0) doc.setPosition(ZuvedPosition{begin[k], 0});
      if (k + 1 < parts) b.endAt(begin[k + 1], recordLength);
      results[k] = doc.read(b);
      after[k] = doc.position();
    } catch (...) {
      // An exception leaving a thread would end the process, so it is kept for the join.
      failures[k] = std::current_exception();
    }
  };
  // Opened before any thread runs: a throw here leaves none unjoined.
  for (unsigned k = 1; k < parts; ++k) {
    documents[k].emplace(open());
    builders[k].emplace(newBuilder());
  }
  std::vector<std::thread> threads;
  for (unsigned k = 1; k < parts; ++k) threads.emplace_back(readPart, k);
  readPart(0);
  for (std::thread &t : threads) t.join();

  PartedRead out;
  for (unsigned k = 0; k < parts; ++k) {
    // Checked in file order, so a failure behind the part that ended the read is dropped.
    if (failures[k]) std::rethrow_exception(failures[k]);
    FrameBuilder &b = k == 0 ? builder : *builders[k];
    if (k > 0) builder.absorb(b);
    const bool last = k + 1 == parts || !b.reachedEnd();
    if (last) {
      out.result = results[k];
      out.result.records = static_cast<uint32_t>(builder.rows());
      // Later parts count from 0, so the count is rebuilt: from 5, parts of 3, 3 and 4 rows give
      // 15.
      out.result.recordCount = start.recordCount + static_cast<uint32_t>(builder.rows());
      out.after = ZuvedPosition{after[k].recordPos, out.result.recordCount};
      document.setPosition(out.after);
      break;
    }
  }
  return out;
}

}  // namespace zuved::python
