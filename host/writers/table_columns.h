// The columns of an output table: names converted to UTF-8 and made unique,
// and the selection of --columns.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "code_page.h"
#include "writer.h"
#include "zuved/value.h"

namespace zuved::cli {

// Converted names, in column order. An empty name becomes column_N (N from
// 1); a repeated name gets _2, _3... so that every key and header differs.
std::vector<std::string> outputNames(const std::vector<zuved::Column>& columns,
                                     const CodePage& codePage);

// The table of `columns`, restricted to `selection` (comma-separated names,
// in the order wanted; empty for all). A name matches exactly, else ignoring
// ASCII case. Throws std::invalid_argument naming a column that is absent.
Table buildTable(std::string tableName, const std::vector<zuved::Column>& columns,
                 const CodePage& codePage, const std::string& selection);

}  // namespace zuved::cli
