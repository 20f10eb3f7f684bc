// table_columns.cpp - an output table's column names in UTF-8, made unique, and --columns.
#include "table_columns.h"

#include <set>

#include "zuved/column_names.h"

namespace zuved::cli {
namespace {

// Only A to Z are folded; bytes of multi-byte UTF-8 characters must match exactly, so "É" and "é"
// stay different.
bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::vector<std::string> splitList(const std::string& list) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The <= keeps an empty last part: "A," has size 2, start becomes 2 and "" is added, then start
  // is 3 and the loop ends.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    parts.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

}  // namespace

Table buildTable(std::string tableName, const std::vector<zuved::Column>& columns,
                 const CodePage& codePage, const std::string& selection) {
  Table table;
  table.name = std::move(tableName);
  std::vector<std::string> names = zuved::columnNames(columns, codePage);
  // The table points into `columns`, which must therefore outlive it; i stays the source position
  // even when the selection reorders the columns.
  auto add = [&](size_t i) { table.columns.push_back(OutputColumn{names[i], &columns[i], i}); };
  if (selection.empty()) {
    for (size_t i = 0; i < columns.size(); ++i) add(i);
    return table;
  }
  // Holds positions, not spellings, so "id,ID" is refused when both resolve to one column.
  std::set<size_t> chosen;
  for (const std::string& wanted : splitList(selection)) {
    // names.size() means not found yet; an exact match in the first loop keeps the second from
    // running. With columns "Name" and "NAME", "NAME" takes the second and "name" the first.
    size_t found = names.size();
    for (size_t i = 0; i < names.size() && found == names.size(); ++i)
      if (names[i] == wanted) found = i;
    for (size_t i = 0; i < names.size() && found == names.size(); ++i)
      if (sameIgnoringAsciiCase(names[i], wanted)) found = i;
    if (found == names.size()) throw std::invalid_argument("no column named \"" + wanted + "\"");
    // A column twice would give JSON objects a key twice, one of which
    // every reader loses.
    if (!chosen.insert(found).second)
      throw std::invalid_argument("--columns names \"" + names[found] + "\" twice");
    add(found);
  }
  return table;
}

}  // namespace zuved::cli
