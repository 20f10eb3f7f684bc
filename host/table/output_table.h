// output_table.h - the table an output writes: its name and its columns,
// each with the name every output gives it and the column of the database
// it comes from.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "name_style.h"
#include "zuved/value.h"

namespace zuved::table {

struct OutputColumn {
  std::string name;                       // UTF-8, unique within the table
  const zuved::Column* source = nullptr;  // as the filter described it
  size_t sourceIndex = 0;                 // index into Row::values
};

struct Table {
  std::string name;  // the database's name: the definition file's stem
  std::vector<OutputColumn> columns;
  // One warning per column whose name every output writes otherwise than
  // the field has it (a repeated name with _2, an empty one as column_N).
  std::vector<std::string> renamed;
  // The form of the names in SQL outputs (--names): every SQL target takes
  // its names from sqlNames, which gives them this form.
  NameStyle sqlNameStyle = NameStyle::AsIs;
};

}  // namespace zuved::table
