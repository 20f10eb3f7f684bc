// The steps each row of an export takes on its way to the writer, the same
// whether one thread reads the table or several: its bytes without a
// character are counted, its dates rewritten as ISO text (--dates iso),
// and what a formatter counted of its values is kept with it. A reading
// thread counts apart from the export, into the batch its rows travel in;
// the export adds a batch's counts up to the last row it writes of it, so
// that the counts are those of one sequential read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "iso_date.h"
#include "value_counts.h"
#include "writer.h"
#include "zuved/code_page.h"
#include "zuved/unmapped_bytes.h"
#include "zuved/value.h"

namespace zuved::writers {

// What the steps counted over some rows.
struct RowCounts {
  explicit RowCounts(zuved::UnmappedBytes unmapped) : unmapped(std::move(unmapped)) {}

  uint64_t badDates = 0;          // dates left as delivered
  zuved::UnmappedBytes unmapped;  // bytes without a character
  std::vector<uint32_t> values;   // a formatter's ValueCounts slots, in row order

  // The counts up to and with some row, to take those of the first rows.
  struct Mark {
    uint64_t badDates = 0;
    uint64_t unmapped = 0;
    size_t values = 0;
  };
  Mark mark() const noexcept { return {badDates, unmapped.count(), values.size()}; }
};

class ExportRow {
 public:
  // The steps of `table`'s rows: their dates rewritten when `isoDates`,
  // the bytes of the table's columns that `page` has no character for
  // counted.
  ExportRow(const table::Table& table, bool isoDates, const zuved::CodePage& page);

  // The same steps, counting from nothing: a reading thread's.
  ExportRow apart() const;

  // Whether prepare() counts anything; if not, rows need no marks.
  bool counting() const noexcept { return dates_.has_value() || countsBytes_; }

  // Counts `delivered`, the row numbered `record` (from 0, among the rows
  // counted here), and gives it as the writer takes it: valid until the
  // next call.
  const zuved::Row& prepare(const zuved::Row& delivered, uint64_t record) {
    if (countsBytes_) counts_.unmapped.countRow(delivered, record);
    if (!dates_) return delivered;
    const uint64_t before = dates_->invalidCount();
    const zuved::Row& rewritten = dates_->apply(delivered);
    counts_.badDates += dates_->invalidCount() - before;
    return rewritten;
  }

  // After the row just prepared went to a formatter: the values the
  // formatter counted for it, kept when the row was `written`, dropped
  // when not (the writer meets the row again and counts them itself).
  void formatted(ValueCounts& formatterCounts, bool written);

  const RowCounts& counts() const noexcept { return counts_; }
  // The counts so far, handed into `batch` (whose own are dropped), and
  // counting from nothing again.
  void handOver(RowCounts& batch);
  // Adds what `later` counted up to `upTo` over rows numbered from
  // `firstRecord` on, and the values it kept to `writerCounts`.
  void add(const RowCounts& later, const RowCounts::Mark& upTo, uint64_t firstRecord,
           ValueCounts* writerCounts);

 private:
  const zuved::CodePage* page_;
  std::vector<size_t> shown_;  // the table's columns, as indexes into a row's values
  bool countsBytes_ = false;   // whether `page` lacks a character for some byte
  std::optional<table::IsoDateRewriter> dates_;
  RowCounts counts_;
};

}  // namespace zuved::writers
