// cell_encoding.h - one cell's stored bytes in its field, by the field's type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zuved/maker/cell.h"
#include "zuved/maker/field_record.h"

namespace zuved::maker::detail {

// What a refusal calls a field: its name, or its place for a field without
// one.
std::string fieldLabel(const std::string& name, size_t index);

// Where a cell goes.
struct CellTarget {
  const FieldRecord& record;
  std::span<uint8_t> bytes;  // the field's dataLen bytes in the data record
  const std::string& name;   // for refusals, with index
  size_t index;
  // A choice field's list of texts; null when its entry has none.
  const std::vector<std::string>* choices = nullptr;

  [[noreturn]] void refuse(const std::string& what) const;
};

// Writes a cell that is not Cell::Skip into target.bytes; throws BuildError
// naming the field when the value does not fit it. Bytes the value does not
// cover are left as they are.
void encodeCell(const Cell::Content& content, const CellTarget& target);

}  // namespace zuved::maker::detail
