// The bytes of text values that a code page has no character for: each
// becomes U+FFFD in every output, so a reader counts them and warns once,
// naming where the first one was.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zuved/code_page.h"
#include "zuved/value.h"

namespace zuved {

class UnmappedBytes {
 public:
  // Counts the text values of the columns `fields` (indexes into a row's
  // values), or of every column when it is empty.
  explicit UnmappedBytes(const CodePage& page, std::vector<size_t> fields = {})
      : page_(&page), fields_(std::move(fields)) {}

  const CodePage& page() const noexcept { return *page_; }
  // Whether any byte can be unmapped at all; if not, counting is skipped.
  bool counting() const noexcept { return !page_->isRaw() && !page_->mapsEveryByte(); }
  // Counts the text values of `row`, record number `record` (0-based).
  void countRow(const Row& row, uint64_t record);
  // Adds `count` bytes of a count made over later rows, whose record
  // numbers start at `firstRecord` (a part of a batch of rows counted on
  // another thread).
  void add(const UnmappedBytes& later, uint64_t count, uint64_t firstRecord);
  uint64_t count() const noexcept { return count_; }

  // "3 bytes have no character in cp1252 and became U+FFFD (the first in
  // field NAME of record 12)", for each front end to say how to name
  // another code page; with the field named from `names` (one per
  // column of the document); empty when there were none.
  std::string warning(const std::vector<std::string>& names) const;

 private:
  void countValue(const Value& v, size_t field, uint64_t record);

  const CodePage* page_;
  std::vector<size_t> fields_;
  uint64_t count_ = 0;
  uint64_t firstRecord_ = 0;
  size_t firstField_ = 0;
};

}  // namespace zuved
