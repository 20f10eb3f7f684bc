// Rows read back from an export or from a database engine, in one form
// that can be compared: a cell is its text, or nullopt for a null; reals
// are in their shortest exact text, so that 12.50, 12.5 and 1.25e1 compare
// equal and 0.1 does not equal 0.10000000149.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zuved::test {

using Cells = std::vector<std::optional<std::string>>;
using Rows = std::vector<Cells>;

// RFC 4180: fields quoted or not, "" inside quotes, CRLF or LF line ends.
std::vector<std::vector<std::string>> parseCsv(std::string_view text);

// The shortest text that reads back as the same double as `text`.
std::string canonicalReal(const std::string& text);

// Rows of a CSV export with a header line; a field equal to `nullText` is a
// null; the columns in `realColumns` are made canonical.
Rows rowsFromCsv(std::string_view text, const std::string& nullText,
                 const std::set<size_t>& realColumns);

// Text split into records and fields at single separator bytes (psql's
// unaligned output); same null and real handling.
Rows rowsFromSeparated(std::string_view text, char fieldSeparator, char recordSeparator,
                       const std::string& nullText, const std::set<size_t>& realColumns);

// The rows of `sql` run on the SQLite database at `path` through the
// library; throws std::runtime_error when it fails.
Rows sqliteRows(const std::string& path, const std::string& sql);

// Column names and declared types of `table` in the SQLite database.
std::vector<std::pair<std::string, std::string>> sqliteColumns(const std::string& path,
                                                               const std::string& table);

}  // namespace zuved::test
