// The records of one document as the viewer needs them: counted as far as
// the user has moved, cached a few blocks at a time as text, and found again
// through a sparse index of the filter's position words.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "value_text.h"
#include "zuved/code_page.h"
#include "zuved/document.h"

namespace zuved::cli::view {

// Called every so many records while a long read goes on, with the number
// of records counted so far; returning false interrupts the read.
using ReadProgress = std::function<bool(uint64_t counted)>;

// The cells of one record as text, in column order; an empty field is "".
using RecordCells = std::vector<std::string>;

// How the records fell short of the table, as the export reports it: a
// damaged record, a record cut short, records that cannot be read, a data
// file that changed.
struct Shortfall {
  uint64_t record = 0;  // the number of the first record not shown (0-based)
  uint32_t offset = 0;  // where reading stopped in the data file
  zuved::ReadResult result;
};

class RecordStore {
 public:
  // `blockSize` records share one index entry and are cached together;
  // at most `cachedBlocks` blocks are held as text.
  RecordStore(zuved::Document& doc, const CodePage& codePage, uint32_t blockSize = 256,
              size_t cachedBlocks = 8);

  // Records counted so far; all of them once complete().
  uint64_t counted() const noexcept { return counted_; }
  bool complete() const noexcept { return complete_; }
  // Where and why reading fell short, once met.
  const std::optional<Shortfall>& shortfall() const noexcept { return shortfall_; }
  // The host library's words for it, as the export says them; empty when
  // there is none.
  std::string shortfallMessage(const std::string& database,
                               const std::vector<std::string>& names) const;
  uint32_t blockSize() const noexcept { return blockSize_; }
  size_t indexEntries() const noexcept { return index_.size(); }

  // Counts on until record `n` is known or the data ends. Returns false when
  // `progress` interrupted it.
  bool ensure(uint64_t n, const ReadProgress& progress = {});
  // Counts every record.
  bool countAll(const ReadProgress& progress = {}) { return ensure(UINT64_MAX, progress); }

  // The cells of record `n`, which must be below counted(). Valid until the
  // next call of a non-const member.
  const RecordCells& record(uint64_t n);

  // The first record after `from` (forward) or before it (backward) with a
  // cell containing `needle`; counts on as far as a forward search needs.
  // Empty when there is none, or when `progress` interrupted the search
  // (then `interrupted` is set).
  std::optional<uint64_t> find(const std::string& needle, uint64_t from, bool forward,
                               const ReadProgress& progress, bool& interrupted);

  // Record reads of the filter so far, for tests of how reading is done.
  uint64_t recordsRead() const noexcept { return recordsRead_; }

 private:
  struct Block {
    uint64_t number = 0;
    std::vector<RecordCells> records;
  };
  class Reader;
  struct Match {
    const std::string& needle;
    uint64_t from;  // the first record that may match
    std::optional<uint64_t> found;
  };

  // Reads from the start of block `b` (its index entry must exist), at
  // most `limit` records, into `fill` when given; counts on past the
  // frontier. Returns false when interrupted.
  bool readFrom(uint64_t b, uint64_t limit, Block* fill, const ReadProgress& progress);
  // Reads on from the frontier, at most `limit` records, text kept for none.
  bool readAhead(uint64_t limit, const ReadProgress& progress);
  bool readWith(const ZuvedPosition& start, uint64_t first, uint64_t limit, Block* fill,
                const ReadProgress& progress, Match* match = nullptr);
  // Block `b` as text, read again when `need` lies past a short block's end.
  const Block& block(uint64_t b, uint64_t need);

  zuved::Document& doc_;
  table::ValueTextOptions text_;
  uint32_t blockSize_;
  size_t cachedBlocks_;

  std::vector<ZuvedPosition> index_;  // index_[b]: where block b's scan starts
  ZuvedPosition frontier_{};          // where the scan past counted_ starts
  uint64_t counted_ = 0;
  bool complete_ = false;
  std::optional<Shortfall> shortfall_;
  std::list<Block> cache_;  // most recently used first
  uint64_t recordsRead_ = 0;
};

}  // namespace zuved::cli::view
