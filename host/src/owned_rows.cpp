// owned_rows.cpp - rows copied out of the filter's buffers, for a consumer
// that needs whole rows rather than work done on them.
#include "zuved/parallel_read.h"

namespace zuved {

void OwnedRows::add(const Row& row) {
  // The leading 0 gives one more boundary than there are rows: rows of 3 and 2 values leave 0, 3,
  // 5, so row i spans entries i to i + 1.
  if (firstValue_.empty()) firstValue_.push_back(0);
  for (const Value& v : row.values) {
    Value copy = v;
    // Stored for non-strings too, so that textAt_ and values_ share one index.
    textAt_.push_back(static_cast<uint32_t>(arena_.size()));
    if (v.type == Value::Type::String) {
      arena_.append(v.text);
      // The arena may move as it grows, so no pointer is kept: the offset is in textAt_ and the
      // length in i32.
      copy.text = std::string_view(nullptr, 0);
      copy.i32 = static_cast<int32_t>(v.text.size());
    }
    values_.push_back(copy);
  }
  firstValue_.push_back(static_cast<uint32_t>(values_.size()));
  positions_.push_back(row.position);
  ++count_;
}

void OwnedRows::clear() noexcept {
  count_ = 0;
  firstValue_.clear();
  values_.clear();
  textAt_.clear();
  positions_.clear();
  arena_.clear();
}

Row OwnedRows::row(size_t i, uint32_t index, std::vector<Value>& scratch) const {
  const uint32_t from = firstValue_[i];
  const uint32_t to = firstValue_[i + 1];
  scratch.assign(values_.begin() + from, values_.begin() + to);
  for (uint32_t k = from; k < to; ++k) {
    Value& v = scratch[k - from];
    if (v.type == Value::Type::String) {
      // Text is pointed into the arena only now, so the row holds until the next add or clear.
      v.text = std::string_view(arena_.data() + textAt_[k], static_cast<size_t>(v.i32));
      v.i32 = 0;
    }
  }
  Row r;
  r.index = index;
  r.position = positions_[i];
  r.values = scratch;
  return r;
}

}  // namespace zuved
