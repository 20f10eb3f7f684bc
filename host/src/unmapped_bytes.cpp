// unmapped_bytes.cpp - counting the bytes a code page turns into U+FFFD.
#include "zuved/unmapped_bytes.h"

namespace zuved {

// Counts text bytes the code page has no character for and remembers where the first one was, for
// a single warning at the end. Rows go in one by one, limited to the chosen fields if there are
// any, and counts made separately can be merged in. Positions are kept from 0 and printed from 1.
void UnmappedBytes::countRow(const Row& row, uint64_t record) {
  if (!counting()) return;
  if (fields_.empty()) {
    for (size_t field = 0; field < row.values.size(); ++field)
      countValue(row.values[field], field, record);
    return;
  }
  for (size_t field : fields_)
    if (field < row.values.size()) countValue(row.values[field], field, record);
}

void UnmappedBytes::countValue(const Value& v, size_t field, uint64_t record) {
  if (v.type != Value::Type::String) return;
  for (char c : v.text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 || page_->maps(byte)) continue;
    if (count_ == 0) {
      firstRecord_ = record;
      firstField_ = field;
    }
    ++count_;
  }
}

void UnmappedBytes::add(const UnmappedBytes& later, uint64_t count, uint64_t firstRecord) {
  if (count == 0) return;
  if (count_ == 0) {
    // The merged counter numbers records from its own start: its record 5 in a part starting at
    // 1000 becomes 1005. An earlier first position is kept, so parts must be added in record
    // order.
    firstRecord_ = firstRecord + later.firstRecord_;
    firstField_ = later.firstField_;
  }
  count_ += count;
}

std::string UnmappedBytes::warning(const std::vector<std::string>& names) const {
  if (count_ == 0) return "";
  const std::string field =
      firstField_ < names.size() ? names[firstField_] : "#" + std::to_string(firstField_ + 1);
  return std::to_string(count_) + (count_ == 1 ? " byte has" : " bytes have") +
         " no character in " + page_->name() + " and became U+FFFD (the first in field " + field +
         " of record " + std::to_string(firstRecord_ + 1) + ")";
}

}  // namespace zuved
