// iso_date.cpp - the dates of date columns in ISO 8601 form.
#include "iso_date.h"

#include <algorithm>

namespace zuved::table {

// Replaces the text of valid dates in a copy of each row, leaving the caller's values untouched.
// The constructor finds the date columns and sizes the buffers once; apply() refills them on every
// call, so a returned row lasts only until the next.
IsoDateRewriter::IsoDateRewriter(const Table& table) {
  size_t sourceCount = 0;
  for (const OutputColumn& c : table.columns) {
    sourceCount = std::max(sourceCount, c.sourceIndex + 1);
    // A source column may be output twice; listing it once keeps its invalid dates from being
    // counted twice.
    const bool seen =
        std::find(dateColumns_.begin(), dateColumns_.end(), c.sourceIndex) != dateColumns_.end();
    if (c.source->role == zuved::ColumnRole::Date && !seen) dateColumns_.push_back(c.sourceIndex);
  }
  values_.resize(sourceCount);
  texts_.resize(dateColumns_.size());
}

const zuved::Row& IsoDateRewriter::apply(const zuved::Row& row) {
  if (dateColumns_.empty()) return row;
  const size_t n = std::min(values_.size(), row.values.size());
  for (size_t i = 0; i < n; ++i) values_[i] = row.values[i];
  for (size_t k = 0; k < dateColumns_.size(); ++k) {
    const size_t i = dateColumns_[k];
    // A row may hold fewer values than the table's columns ask for.
    if (i >= n) continue;
    zuved::Value& v = values_[i];
    if (v.type != zuved::Value::Type::String) continue;
    if (v.date.valid()) {
      zuved::writeIsoDate(v.date, texts_[k].data());
      v.text = std::string_view(texts_[k].data(), zuved::kIsoDateLength);
    } else {
      ++invalid_;
    }
  }
  row_ = row;
  // The copied row still points at the caller's values until this line.
  row_.values = std::span<const zuved::Value>(values_.data(), n);
  return row_;
}

std::string invalidDatesWarning(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " date was" : " dates were") +
         " not a calendar date and stayed as delivered";
}

}  // namespace zuved::table
