// The columns' names as every output shows them: in UTF-8 through the code
// page, and made unique.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zuved/code_page.h"
#include "zuved/value.h"

namespace zuved {

// Converted names, in column order. An empty name becomes column_N (N from
// 1); a repeated name gets _2, _3... so that every key and header differs.
std::vector<std::string> columnNames(const std::vector<Column>& columns, const CodePage& codePage);

// The index in `names` of the column a user means by `wanted`: the name
// that matches exactly, else the one name that matches ignoring ASCII case.
// Throws std::invalid_argument when none matches (naming the closest
// names, if any are close), or when several match only by case (naming
// them).
size_t findColumn(const std::vector<std::string>& names, std::string_view wanted);

}  // namespace zuved
