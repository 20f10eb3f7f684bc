// column_names.cpp - the columns' names in UTF-8, made unique.
#include "zuved/column_names.h"

#include <set>

namespace zuved {

std::vector<std::string> columnNames(const std::vector<Column>& columns, const CodePage& codePage) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string name;
    codePage.append(columns[i].name, name);
    if (name.empty()) name = "column_" + std::to_string(i + 1);
    std::string unique = name;
    for (int n = 2; taken.count(unique) != 0; ++n) unique = name + "_" + std::to_string(n);
    taken.insert(unique);
    names.push_back(std::move(unique));
  }
  return names;
}

}  // namespace zuved
