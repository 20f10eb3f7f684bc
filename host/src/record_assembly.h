// record_assembly.h - one record's values put together as the filter hands
// them over, call by call, until its boundary makes them a row.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

#include "zuved/value.h"

namespace zuved::detail {

// Strings are copied into an arena whose size stays from record to record,
// so that a value costs no allocation; when the arena grows and moves, the
// views of the record's earlier strings are moved with it. A value is
// taken on every call the filter makes for a field, so add() is inline and
// does only what the column's kind asks.
class RecordAssembly {
 public:
  // Ready for records of these columns; with `parts`, the values of date
  // and time columns carry their parts, dates read by `dates`; with
  // `emptyAsNull`, an empty text and a digit string without a digit are
  // null; without it, a plain digit string's null (Column::plainDigits) is
  // the empty string.
  void reset(const std::vector<Column>& columns, const DateRule& dates, bool parts,
             bool emptyAsNull = false);

  // The next value of the record in hand (null for no value). When
  // memory runs out, `pending` receives the failure (unless it already
  // holds one) and the record must not be handed on.
  void add(const void* value, std::exception_ptr& pending) noexcept {
    const uint32_t index = count_++;
    if (index >= columnCount_) return;  // a value with no column to read it by
    Value& v = values_[index];
    const Taking& taking = taking_[index];
    if (value == nullptr) {
      // A plain digit string's null is the field without a digit.
      const bool emptyDigits = taking.plainDigits && !emptyAsNull_;
      v.type = emptyDigits ? Value::Type::String : Value::Type::Null;
      v.text = std::string_view("", 0);  // an empty text still points somewhere
      v.date = CalendarDate{};
      v.seconds = -1;
      return;
    }
    const auto* bytes = static_cast<const unsigned char*>(value);
    switch (taking.kind) {
      case ValueKind::Int32:
        v.type = Value::Type::Int32;
        std::memcpy(&v.i32, bytes, sizeof v.i32);
        return;
      case ValueKind::Float8:
        v.type = Value::Type::Float8;
        v.f64 = decodeFloat8(bytes);
        return;
      case ValueKind::Float4:
        v.type = Value::Type::Float4;
        v.f32 = decodeFloat4(bytes);
        return;
      case ValueKind::String: {
        const char* text = static_cast<const char*>(value);
        const size_t len = std::strlen(text);
        if (emptyAsNull_ && isEmptyValue(taking.role, text, len)) {
          v.type = Value::Type::Null;
          return;
        }
        v.type = Value::Type::String;
        if (len > arena_.size() - arenaUsed_ && !grow(index, len, pending)) {
          v.text = {};
          return;  // the record is not handed on
        }
        char* at = arena_.data() + arenaUsed_;
        std::memcpy(at, text, len);
        v.text = std::string_view(at, len);
        arenaUsed_ += len;
        if (taking.parts != kNoParts) readParts(taking.parts, v);
        return;
      }
      case ValueKind::Other:
      case ValueKind::Int64: v.type = Value::Type::Null; return;  // no kind the filter hands
    }
  }

  void setDateRule(const DateRule& dates) noexcept { dates_ = dates; }
  void setEmptyAsNull(bool emptyAsNull) noexcept { emptyAsNull_ = emptyAsNull; }
  bool emptyAsNull() const noexcept { return emptyAsNull_; }
  const DateRule& dateRule() const noexcept { return dates_; }

  // Values of the record in hand so far.
  uint32_t count() const noexcept { return count_; }

  // The record as a row's values: columns that received no value are null.
  // Valid until the next add() or discard().
  std::span<const Value> finish() noexcept {
    for (size_t i = count_; i < values_.size(); ++i) values_[i].type = Value::Type::Null;
    count_ = 0;
    return values_;
  }

  // Drops the record in hand.
  void discard() noexcept {
    count_ = 0;
    arenaUsed_ = 0;
  }

 private:
  enum Parts : uint8_t { kNoParts, kDateParts, kTimeParts };
  // How a column's values are taken.
  struct Taking {
    ValueKind kind;
    Parts parts;
    ColumnRole role;
    bool plainDigits;
  };

  // Whether a string is no value when empty values are null: an empty
  // text, a digit string whose layout holds no digit.
  static bool isEmptyValue(ColumnRole role, const char* text, size_t len) noexcept {
    if (role == ColumnRole::Text) return len == 0;
    if (role != ColumnRole::Digits) return false;
    for (size_t i = 0; i < len; ++i)
      if (text[i] >= '0' && text[i] <= '9') return false;
    return true;
  }

  // Room for `len` more bytes, the strings before value `index` moved
  // with the arena; false, with `pending` set, when memory runs out.
  bool grow(uint32_t index, size_t len, std::exception_ptr& pending) noexcept;
  // A date's calendar day, a time's seconds, from the text just taken.
  void readParts(Parts parts, Value& v) const noexcept;

  std::vector<Value> values_;
  std::vector<Taking> taking_;  // of the columns, in order
  DateRule dates_;
  bool emptyAsNull_ = false;
  std::vector<char> arena_;
  size_t arenaUsed_ = 0;
  uint32_t count_ = 0;
  uint32_t columnCount_ = 0;  // of values_, kept apart from the vector's size
};

}  // namespace zuved::detail
