// table_columns.h - the columns of an output table: the columns' shown names
// (the host library's), and the selection of --columns.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "output_table.h"
#include "zuved/code_page.h"
#include "zuved/value.h"

namespace zuved::table {

// The table of `columns`, restricted to `selection` (names in the order
// wanted; empty for all). A name matches exactly, else the one column it
// matches ignoring ASCII case (zuved::findColumn). Throws
// std::invalid_argument naming a column that is absent or ambiguous. The
// table's renamed warns of each column chosen whose shown name is not its
// field's.
Table buildTable(std::string tableName, const std::vector<zuved::Column>& columns,
                 const CodePage& codePage, const std::vector<std::string>& selection);

// The names of --columns: separated by commas; a name holding a comma or a
// quote is quoted as in CSV ("a,b" and "say ""hi"""). Throws
// std::invalid_argument for an empty name or an unclosed quote.
std::vector<std::string> splitColumnList(std::string_view list);

}  // namespace zuved::table
