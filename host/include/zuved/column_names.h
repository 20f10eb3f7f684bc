// The columns' names as every output shows them: in UTF-8 through the code
// page, and made unique.
#pragma once

#include <string>
#include <vector>

#include "zuved/code_page.h"
#include "zuved/value.h"

namespace zuved {

// Converted names, in column order. An empty name becomes column_N (N from
// 1); a repeated name gets _2, _3... so that every key and header differs.
std::vector<std::string> columnNames(const std::vector<Column>& columns, const CodePage& codePage);

}  // namespace zuved
