// record_assembly.h - one record's values put together as the filter hands
// them over, call by call, until its boundary makes them a row.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "zuved/value.h"

namespace zuved::detail {

// Strings are copied into an arena whose size stays from record to record,
// so that a value costs no allocation; when the arena grows and moves, the
// views of the record's earlier strings are moved with it.
class RecordAssembly {
 public:
  // Ready for records of these columns; with `parts`, the values of date
  // and time columns carry their parts, dates read by `dates`; with
  // `emptyAsNull`, an empty text and a digit string without a digit are
  // null.
  void reset(const std::vector<Column>& columns, const DateRule& dates, bool parts,
             bool emptyAsNull = false);

  // The next value of the record in hand (null for an empty field). When
  // memory runs out, `pending` receives the failure (unless it already
  // holds one) and the record must not be handed on.
  void add(const void* value, std::exception_ptr& pending) noexcept;

  void setDateRule(const DateRule& dates) noexcept { dates_ = dates; }
  void setEmptyAsNull(bool emptyAsNull) noexcept { emptyAsNull_ = emptyAsNull; }
  bool emptyAsNull() const noexcept { return emptyAsNull_; }
  const DateRule& dateRule() const noexcept { return dates_; }

  // Values of the record in hand so far.
  uint32_t count() const noexcept { return count_; }

  // The record as a row's values: columns that received no value are null.
  // Valid until the next add() or discard().
  std::span<const Value> finish() noexcept;

  // Drops the record in hand.
  void discard() noexcept {
    count_ = 0;
    arenaUsed_ = 0;
  }

 private:
  // A date's calendar day, a time's seconds, from the text just taken.
  void readParts(uint32_t index, Value& v) const noexcept;

  enum Parts : uint8_t { kNoParts, kDateParts, kTimeParts };

  std::vector<Value> values_;
  std::vector<ValueKind> kinds_;   // of the columns, in order
  std::vector<Parts> parts_;       // of the columns, in order
  std::vector<ColumnRole> roles_;  // of the columns, in order
  DateRule dates_;
  bool emptyAsNull_ = false;
  std::vector<uint32_t> textStart_;  // of each string value in the arena
  std::vector<uint32_t> textLength_;
  std::vector<char> arena_;
  size_t arenaUsed_ = 0;
  uint32_t count_ = 0;
};

}  // namespace zuved::detail
