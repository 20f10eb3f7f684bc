// column_roles.cpp - what a column is, from the field type the definition
// file gives it; numbers by how the filter delivers them.
#include "column_roles.h"

#include "database_format.h"

namespace zuved::detail {
namespace {

// Gives each column its role from the kind of value the filter delivers, and refines string
// columns by the field type when a definition is passed. Field i is read as the description of
// column i without a bounds check, so a definition may be passed only when it has a field for each
// column.
ColumnRole stringRole(uint8_t fieldType) {
  switch (fieldType) {
    case format::kTypeDigits: return ColumnRole::Digits;
    case format::kTypeDate: return ColumnRole::Date;
    case format::kTypeTime: return ColumnRole::Time;
    case format::kTypeChoice: return ColumnRole::Choice;
    default: return ColumnRole::Text;
  }
}

}  // namespace

void assignRoles(std::vector<Column>& columns, const examine::DefinitionFacts* definition) {
  for (size_t i = 0; i < columns.size(); ++i) {
    Column& c = columns[i];
    c.choices.clear();
    c.plainDigits = false;
    c.zeroLength = definition != nullptr && definition->fields[i].record.dataLen == 0;
    switch (c.kind) {
      case ValueKind::Int32:
      case ValueKind::Int64: c.role = ColumnRole::Integer; continue;
      // Here continue goes on to the next column, while the break for strings leaves only the
      // switch, so string columns alone reach the code below it.
      case ValueKind::Float4:
      case ValueKind::Float8: c.role = ColumnRole::Float; continue;
      case ValueKind::Other: c.role = ColumnRole::Empty; continue;
      case ValueKind::String: break;
    }
    if (definition == nullptr) {
      c.role = ColumnRole::Text;
      continue;
    }
    const examine::FieldFacts& field = definition->fields[i];
    c.role = stringRole(field.record.type);
    c.plainDigits = c.role == ColumnRole::Digits && field.record.format == format::kDigitsPlain &&
                    !c.zeroLength;
    if (c.role == ColumnRole::Choice) c.choices = field.choices;
  }
}

}  // namespace zuved::detail
