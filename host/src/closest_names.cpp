// closest_names.cpp - edit distance, and the names it finds near one typed.
#include "zuved/closest_names.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "zuved/ascii_case.h"

namespace zuved {
namespace {

// The characters of a UTF-8 text, ASCII folded to lower case: each a lead
// byte with its continuation bytes (a stray continuation byte stands alone).
std::vector<std::string_view> characters(std::string_view text, std::string& folded) {
  folded = asciiLower(text);
  std::vector<std::string_view> out;
  for (size_t i = 0; i < folded.size();) {
    size_t end = i + 1;
    if (static_cast<unsigned char>(folded[i]) >= 0xC0)
      while (end < folded.size() && (static_cast<unsigned char>(folded[end]) & 0xC0) == 0x80) ++end;
    out.push_back(std::string_view(folded).substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace

size_t editDistance(std::string_view a, std::string_view b) {
  std::string foldedA, foldedB;
  const std::vector<std::string_view> x = characters(a, foldedA);
  const std::vector<std::string_view> y = characters(b, foldedB);
  // Three rows of the table: two back (for a swap), the last, this one.
  std::vector<size_t> before(y.size() + 1), last(y.size() + 1), row(y.size() + 1);
  std::iota(last.begin(), last.end(), size_t{0});
  for (size_t i = 1; i <= x.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= y.size(); ++j) {
      const size_t cost = x[i - 1] == y[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[y.size()];
}

std::vector<std::string> closestNames(std::string_view typed,
                                      const std::vector<std::string>& candidates, size_t most) {
  std::string folded;
  const size_t length = characters(typed, folded).size();
  if (length < 2) return {};       // a letter alone is near every short name
  size_t best = (length + 2) / 3;  // a third of its characters, rounded up
  std::vector<std::string> names;
  for (const std::string& candidate : candidates) {
    const size_t d = editDistance(typed, candidate);
    if (d > best) continue;
    if (d < best) names.clear();
    best = d;
    if (names.size() < most) names.push_back(candidate);
  }
  return names;
}

std::string orList(const std::vector<std::string>& names, std::string_view quote) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += quote;
    list += names[i];
    list += quote;
  }
  return list;
}

}  // namespace zuved
