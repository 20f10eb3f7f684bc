// closest_names.h - the names nearest to one mistyped, for the "did you
// mean" of a refusal: of an option, a subcommand, a value, a column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zuved {

// The edit distance of two UTF-8 texts, ASCII case ignored: the fewest
// characters inserted, deleted or replaced, or two neighbours swapped, that
// make one the other ("fromat" and "format" are 1 apart).
size_t editDistance(std::string_view a, std::string_view b);

// The candidates closest to `typed`, if they are near enough to be what
// was meant (at most a third of its characters apart, rounded up): those
// at the least distance, in their order, at most `most` of them. A `typed`
// of one character has none: it is near every short name.
std::vector<std::string> closestNames(std::string_view typed,
                                      const std::vector<std::string>& candidates, size_t most = 3);

// `names` joined for a sentence, each between `quote`s: `a`, `a or b`,
// `a, b or c`.
std::string orList(const std::vector<std::string>& names, std::string_view quote = "");

}  // namespace zuved
