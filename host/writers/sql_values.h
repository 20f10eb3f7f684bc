// The values of the SQL outputs, as each dialect writes them: a date from
// its calendar parts as an ISO date, a time as hh:mm:ss, text quoted for
// the dialect, numbers at full precision. What a target cannot hold (a
// date that is no calendar day, a NaN where the dialect has none) goes in
// as NULL and is counted, for one warning per column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sql_quoting.h"
#include "value_counts.h"
#include "writer.h"
#include "zuved/code_page.h"
#include "zuved/value.h"

namespace zuved::writers {

// What a value counted in ValueCounts was; its slot is the column's index
// times kSqlCountKinds plus this.
enum class SqlCount : uint8_t { NotANumber, Infinite, NotADate, NotATime };
inline constexpr uint32_t kSqlCountKinds = 4;
inline uint32_t sqlCountSlot(size_t column, SqlCount kind) noexcept {
  return static_cast<uint32_t>(column * kSqlCountKinds + static_cast<uint32_t>(kind));
}

// The warning for column `index` (shown as `name`) of what `counts` holds,
// or nothing.
std::string sqlValueWarning(const ValueCounts& counts, size_t index, const std::string& name,
                            table::SqlDialect dialect);

// One dialect's value texts for a script.
class SqlValues {
 public:
  SqlValues(table::SqlDialect dialect, const CodePage& codePage, ValueCounts& counts)
      : dialect_(dialect), codePage_(codePage), counts_(counts) {}

  // Appends the value of column `index` of the table to `out`: a COPY
  // field for postgres, a literal for the others. Throws WriteError for
  // text that is not UTF-8 where the dialect takes only UTF-8.
  void append(const zuved::Value& v, size_t index, const table::OutputColumn& column,
              const zuved::Row& row, std::string& out);

  std::string warning(size_t index, const std::string& name) const;

 private:
  void appendReal(const zuved::Value& v, size_t index, std::string& out);
  void appendText(const zuved::Value& v, const table::OutputColumn& column, const zuved::Row& row,
                  std::string& out);
  void appendNull(std::string& out) const;
  // A value that cannot go in as it is: NULL, counted.
  void appendCountedNull(size_t index, SqlCount kind, std::string& out);
  // A date or time as its text: quoted, except in a COPY block.
  void appendPlain(std::string_view text, std::string& out) const;

  table::SqlDialect dialect_;
  const CodePage& codePage_;
  ValueCounts& counts_;
  std::string text_;  // a string through the code page
};

}  // namespace zuved::writers
