// export_row.cpp - the counts of an export's row steps, kept apart and added.
#include "export_row.h"

#include <utility>

namespace zuved::writers {

using table::OutputColumn;
using table::Table;

namespace {

std::vector<size_t> shownFields(const Table& table) {
  std::vector<size_t> shown;
  for (const OutputColumn& c : table.columns) shown.push_back(c.sourceIndex);
  return shown;
}

}  // namespace

// Members are initialised in the order the header declares them, so shown_ is filled before
// counts_ is built from it; keep that order.
ExportRow::ExportRow(const Table& table, bool isoDates, const zuved::CodePage& page)
    : page_(&page), shown_(shownFields(table)), counts_(zuved::UnmappedBytes(page, shown_)) {
  countsBytes_ = counts_.unmapped.counting();
  if (isoDates) dates_.emplace(table);
}

// The copy keeps the date rewriter's running invalidCount(), which does no harm: prepare() adds
// only the difference across one row to the counts.
ExportRow ExportRow::apart() const {
  ExportRow steps = *this;
  steps.counts_ = RowCounts(zuved::UnmappedBytes(*page_, shown_));
  return steps;
}

void ExportRow::formatted(ValueCounts& formatterCounts, bool written) {
  std::vector<uint32_t>& recent = formatterCounts.recent();
  if (written) counts_.values.insert(counts_.values.end(), recent.begin(), recent.end());
  recent.clear();
}

void ExportRow::handOver(RowCounts& batch) {
  std::swap(batch, counts_);
  counts_.badDates = 0;
  counts_.unmapped = zuved::UnmappedBytes(*page_, shown_);
  counts_.values.clear();
}

// The mark holds totals since the batch began, so a batch is added once: with 1, 0 and 2 bad dates
// in three rows, a mark after the second adds 1.
void ExportRow::add(const RowCounts& later, const RowCounts::Mark& upTo, uint64_t firstRecord,
                    ValueCounts* writerCounts) {
  counts_.badDates += upTo.badDates;
  counts_.unmapped.add(later.unmapped, upTo.unmapped, firstRecord);
  if (writerCounts != nullptr)
    for (size_t i = 0; i < upTo.values; ++i) writerCounts->count(later.values[i]);
}

}  // namespace zuved::writers
