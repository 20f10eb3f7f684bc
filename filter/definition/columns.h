// columns.h - the start of the document's one section: one column
// description per field, in field-table order.
#pragma once

#include "filter_types.h"

extern "C" int32_t VwStreamSection(CharFile* file, DocumentContext* ctx);

namespace zuved {

void SetUpCellWidths(DocumentContext* ctx);

// Writes the members that depend on the field's type into `column`; the
// members a type does not use keep what they held.
void describeColumn(const FieldDescriptor& d, ColumnInfo* column);

}  // namespace zuved
