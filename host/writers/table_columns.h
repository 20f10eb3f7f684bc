// The columns of an output table: the columns' shown names (the host
// library's), and the selection of --columns.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "writer.h"
#include "zuved/code_page.h"
#include "zuved/value.h"

namespace zuved::cli {

// The table of `columns`, restricted to `selection` (comma-separated names,
// in the order wanted; empty for all). A name matches exactly, else ignoring
// ASCII case. Throws std::invalid_argument naming a column that is absent.
Table buildTable(std::string tableName, const std::vector<zuved::Column>& columns,
                 const CodePage& codePage, const std::string& selection);

}  // namespace zuved::cli
