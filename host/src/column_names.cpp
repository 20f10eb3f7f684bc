// column_names.cpp - the columns' names in UTF-8, made unique.
#include "zuved/column_names.h"

#include <set>
#include <stdexcept>

#include "zuved/ascii_case.h"
#include "zuved/closest_names.h"

namespace zuved {

// Turns the columns' name bytes into UTF-8 names that differ from one another, and finds a
// caller's name in such a list. The names keep the columns' order, so an index from findColumn
// serves for both. An exact match wins. Failing that, a match that ignores ASCII case is accepted
// only when a single name has it, and otherwise std::invalid_argument lists the close or competing
// names.
std::vector<std::string> columnNames(const std::vector<Column>& columns, const CodePage& codePage) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string name;
    codePage.append(columns[i].name, name);
    if (name.empty()) name = "column_" + std::to_string(i + 1);
    std::string unique = name;
    // Each candidate is tested against all names taken so far, so a suffix cannot collide with a
    // real name: A, A_2, A becomes A, A_2, A_3.
    for (int n = 2; taken.count(unique) != 0; ++n) unique = name + "_" + std::to_string(n);
    taken.insert(unique);
    names.push_back(std::move(unique));
  }
  return names;
}

size_t findColumn(const std::vector<std::string>& names, std::string_view wanted) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == wanted) return i;
  std::vector<size_t> byCase;
  for (size_t i = 0; i < names.size(); ++i)
    if (sameIgnoringAsciiCase(names[i], wanted)) byCase.push_back(i);
  if (byCase.size() == 1) return byCase[0];
  const std::string quoted = "\"" + std::string(wanted) + "\"";
  if (byCase.empty()) {
    const std::vector<std::string> near = closestNames(wanted, names);
    throw std::invalid_argument("no column named " + quoted +
                                (near.empty() ? "" : "; did you mean " + orList(near, "\"") + "?"));
  }
  std::string list;
  for (size_t k = 0; k < byCase.size(); ++k)
    list += (k == 0 ? "\"" : k + 1 == byCase.size() ? " and \"" : ", \"") + names[byCase[k]] + "\"";
  throw std::invalid_argument(quoted + " matches the columns " + list +
                              " only by case; name one exactly");
}

}  // namespace zuved
