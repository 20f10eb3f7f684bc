// table_columns.cpp - an output table's column names in UTF-8, made unique, and --columns.
#include "table_columns.h"

#include <set>

#include "zuved/column_names.h"

namespace zuved::table {
namespace {

// The warning for a column whose shown name is not its field's name.
std::string renameWarning(const zuved::Column& column, size_t index, const std::string& shown,
                          const CodePage& codePage) {
  std::string stored;
  codePage.append(column.name, stored);
  // Compared after conversion, so a change of encoding alone is no rename; the empty result tells
  // buildTable that there is nothing to warn of.
  if (stored == shown) return {};
  if (stored.empty())
    return "column " + std::to_string(index + 1) + " has no name and is written as \"" + shown +
           "\"";
  return "column \"" + stored + "\" is written as \"" + shown +
         "\": another column has the same name";
}

}  // namespace

std::vector<std::string> splitColumnList(std::string_view list) {
  // Starts with one empty name so that back() is valid at once; an empty list therefore ends as
  // one empty name and is refused below.
  std::vector<std::string> names(1);
  bool quoted = false;
  for (size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (quoted) {
      if (c != '"') {
        // A comma in quotes lands here as an ordinary character. Quotes may open in mid-name too:
        // a"b,c"d is the one name ab,cd.
        names.back() += c;
      } else if (i + 1 < list.size() && list[i + 1] == '"') {
        names.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      names.emplace_back();
    } else {
      names.back() += c;
    }
  }
  if (quoted) throw std::invalid_argument("--columns has a quote that is not closed");
  for (const std::string& name : names)
    if (name.empty()) throw std::invalid_argument("--columns names an empty column");
  return names;
}

// Each OutputColumn points into `columns`, so that vector must outlive the table and must not be
// reallocated meanwhile.
Table buildTable(std::string tableName, const std::vector<zuved::Column>& columns,
                 const CodePage& codePage, const std::vector<std::string>& selection) {
  Table table;
  table.name = std::move(tableName);
  // Names are made from all columns before the selection applies, so a column is called the same
  // whichever others are chosen.
  std::vector<std::string> names = zuved::columnNames(columns, codePage);
  auto add = [&](size_t i) {
    table.columns.push_back(OutputColumn{names[i], &columns[i], i});
    if (std::string warning = renameWarning(columns[i], i, names[i], codePage); !warning.empty())
      table.renamed.push_back(std::move(warning));
  };
  if (selection.empty()) {
    for (size_t i = 0; i < columns.size(); ++i) add(i);
    return table;
  }
  std::set<size_t> chosen;
  for (const std::string& wanted : selection) {
    // The index is the place among all columns, not in the selection, as Row::values needs it.
    const size_t found = zuved::findColumn(names, wanted);
    // A column twice would give JSON objects a key twice, one of which
    // every reader loses.
    if (!chosen.insert(found).second)
      throw std::invalid_argument("--columns names \"" + names[found] + "\" twice");
    add(found);
  }
  return table;
}

}  // namespace zuved::table
