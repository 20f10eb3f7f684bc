// record_assembly.cpp - a record's values from the filter's calls to a row.
#include "record_assembly.h"

#include <algorithm>

namespace zuved::detail {

void RecordAssembly::reset(const std::vector<Column>& columns, const DateRule& dates, bool parts,
                           bool emptyAsNull) {
  values_.assign(columns.size(), Value{});
  columnCount_ = static_cast<uint32_t>(columns.size());
  taking_.clear();
  for (const Column& c : columns) {
    Parts p = kNoParts;
    if (parts && c.role == ColumnRole::Date) p = kDateParts;
    if (parts && c.role == ColumnRole::Time) p = kTimeParts;
    // A field of no bytes holds no value: the filter's empty text, blank
    // layout or zero float for it is not one.
    taking_.push_back(Taking{c.zeroLength ? ValueKind::Other : c.kind, p, c.role,
                             c.plainDigits && !c.zeroLength});
  }
  dates_ = dates;
  emptyAsNull_ = emptyAsNull;
  arena_.resize(4096);
  discard();
}

bool RecordAssembly::grow(uint32_t index, size_t len, std::exception_ptr& pending) noexcept {
  // Where the earlier strings lie in the arena, before it moves.
  std::vector<size_t> offsets;
  try {
    offsets.reserve(index);
    for (uint32_t i = 0; i < index; ++i)
      offsets.push_back(values_[i].type == Value::Type::String && !values_[i].text.empty()
                            ? static_cast<size_t>(values_[i].text.data() - arena_.data())
                            : 0);
    arena_.resize(std::max(2 * arena_.size(), arenaUsed_ + len));
  } catch (...) {
    if (!pending) pending = std::current_exception();
    return false;
  }
  for (uint32_t i = 0; i < index; ++i)
    if (values_[i].type == Value::Type::String)
      values_[i].text = std::string_view(arena_.data() + offsets[i], values_[i].text.size());
  return true;
}

void RecordAssembly::readParts(Parts parts, Value& v) const noexcept {
  if (parts == kDateParts)
    v.date = readDate(v.text, dates_).value_or(CalendarDate{});
  else
    v.seconds = readTime(v.text).value_or(-1);
}

}  // namespace zuved::detail
