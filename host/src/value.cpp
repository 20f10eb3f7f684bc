// value.cpp - the typed values of a row and the names of their kinds.
#include "zuved/value.h"

namespace zuved {

// Gives the fixed lower-case words for a column's kind and role, and its count of decimals. The
// words are string literals, so callers never free them.
const char* kindName(ValueKind kind) noexcept {
  switch (kind) {
    case ValueKind::Int32: return "int32";
    case ValueKind::Int64: return "int64";
    case ValueKind::Float4: return "float4";
    case ValueKind::Float8: return "float8";
    case ValueKind::String: return "string";
    case ValueKind::Other: return "other";
  }
  // Reached only by a value outside the enumerators.
  return "other";
}

const char* roleName(ColumnRole role) noexcept {
  switch (role) {
    case ColumnRole::Text: return "text";
    case ColumnRole::Digits: return "digits";
    case ColumnRole::Integer: return "integer";
    case ColumnRole::Float: return "float";
    case ColumnRole::Date: return "date";
    case ColumnRole::Time: return "time";
    case ColumnRole::Choice: return "choice";
    case ColumnRole::Empty: return "empty";
  }
  return "empty";
}

int Column::decimals() const noexcept {
  if (!isFloat()) return -1;
  // Number format 4 with extent 2 gives 2, other float formats 0; -1 is kept for columns that are
  // not floats.
  return numberFormat == 4 ? extent : 0;
}

}  // namespace zuved
