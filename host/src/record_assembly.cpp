// record_assembly.cpp - a record's values from the filter's calls to a row.
#include "record_assembly.h"

#include <algorithm>
#include <cstring>

#include "zuved_oza.h"

namespace zuved::detail {

namespace {

// Whether a string is no value when empty values are null: an empty
// text, a digit string whose layout holds no digit.
bool isEmptyValue(ColumnRole role, const char* text, size_t len) noexcept {
  if (role == ColumnRole::Text) return len == 0;
  if (role != ColumnRole::Digits) return false;
  for (size_t i = 0; i < len; ++i)
    if (text[i] >= '0' && text[i] <= '9') return false;
  return true;
}

}  // namespace

void RecordAssembly::reset(const std::vector<Column>& columns, const DateRule& dates, bool parts,
                           bool emptyAsNull) {
  values_.assign(columns.size(), Value{});
  kinds_.clear();
  parts_.clear();
  roles_.clear();
  for (const Column& c : columns) {
    roles_.push_back(c.role);
    // A field of no bytes holds no value: the filter's empty text, blank
    // layout or zero float for it is not one.
    kinds_.push_back(c.zeroLength ? ValueKind::Other : c.kind);
    Parts p = kNoParts;
    if (parts && c.role == ColumnRole::Date) p = kDateParts;
    if (parts && c.role == ColumnRole::Time) p = kTimeParts;
    parts_.push_back(p);
  }
  dates_ = dates;
  emptyAsNull_ = emptyAsNull;
  textStart_.assign(columns.size(), 0);
  textLength_.assign(columns.size(), 0);
  arena_.resize(4096);
  discard();
}

void RecordAssembly::add(const void* value, std::exception_ptr& pending) noexcept {
  const uint32_t index = count_++;
  if (index >= values_.size()) return;  // a value with no column to read it by
  Value& v = values_[index];
  if (value == nullptr) {
    v.type = Value::Type::Null;
    v.date = CalendarDate{};
    v.seconds = -1;
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(value);
  switch (kinds_[index]) {
    case ValueKind::Int32:
      v.type = Value::Type::Int32;
      std::memcpy(&v.i32, bytes, sizeof v.i32);
      break;
    case ValueKind::Float8:
      v.type = Value::Type::Float8;
      v.f64 = decodeFloat8(bytes);
      break;
    case ValueKind::Float4:
      v.type = Value::Type::Float4;
      v.f32 = decodeFloat4(bytes);
      break;
    case ValueKind::String: {
      const char* text = static_cast<const char*>(value);
      const size_t len = std::strlen(text);
      if (emptyAsNull_ && isEmptyValue(roles_[index], text, len)) {
        v.type = Value::Type::Null;
        break;
      }
      v.type = Value::Type::String;
      v.text = std::string_view(nullptr, 0);
      textStart_[index] = static_cast<uint32_t>(arenaUsed_);
      textLength_[index] = 0;
      if (len > arena_.size() - arenaUsed_) {
        try {
          arena_.resize(std::max(2 * arena_.size(), arenaUsed_ + len));
        } catch (...) {
          if (!pending) pending = std::current_exception();
          break;  // the record is not handed on
        }
        // The arena moved: the strings before this one follow it.
        for (uint32_t i = 0; i < index; ++i)
          if (values_[i].type == Value::Type::String)
            values_[i].text = std::string_view(arena_.data() + textStart_[i], textLength_[i]);
      }
      std::memcpy(arena_.data() + arenaUsed_, text, len);
      v.text = std::string_view(arena_.data() + arenaUsed_, len);
      arenaUsed_ += len;
      textLength_[index] = static_cast<uint32_t>(len);
      if (parts_[index] != kNoParts) readParts(index, v);
      break;
    }
    case ValueKind::Other: v.type = Value::Type::Null; break;
  }
}

void RecordAssembly::readParts(uint32_t index, Value& v) const noexcept {
  if (parts_[index] == kDateParts)
    v.date = readDate(v.text, dates_).value_or(CalendarDate{});
  else
    v.seconds = readTime(v.text).value_or(-1);
}

std::span<const Value> RecordAssembly::finish() noexcept {
  for (size_t i = count_; i < values_.size(); ++i) values_[i].type = Value::Type::Null;
  count_ = 0;
  return values_;
}

}  // namespace zuved::detail
