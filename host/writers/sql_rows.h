// What the SQL outputs share, the script and the servers it can go to
// straight (--db): the session a dialect's rows assume, the statements
// that make a table ready for its rows as --if-exists says, and a row's
// bytes in the dialect (a COPY line for PostgreSQL, a row of an INSERT's
// VALUES for the others), so that a table loaded into a server holds what
// the script would have put there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output_buffer.h"
#include "sql_table.h"
#include "sql_values.h"
#include "writer.h"

namespace zuved::writers {

// What --if-exists makes of a table that is already there.
enum class IfExists : uint8_t { Fail, Replace, Append };

// Throws std::invalid_argument for a name that is none of them.
IfExists parseIfExists(const std::string& name);

// The settings of the session the dialect's rows are written for (UTF-8,
// and for MySQL backslashes that escape), each a statement ending in ';'.
std::vector<std::string> sessionStatements(table::SqlDialect dialect);

// The statements that make the table ready for its rows: DROP TABLE IF
// EXISTS first for Replace, CREATE TABLE IF NOT EXISTS for Append; each
// ends in ';'.
std::vector<std::string> tableStatements(const table::Table& table, const table::SqlNames& names,
                                         table::SqlDialect dialect, IfExists ifExists);

// A row's bytes for the dialect: "a\tb\n" (COPY text format) for
// postgres, "(a, b),\n" for the others, its values by SqlValues.
class SqlRowText {
 public:
  SqlRowText(table::SqlDialect dialect, const CodePage& codePage, ValueCounts& counts)
      : dialect_(dialect), values_(dialect, codePage, counts) {}
  // Appends the row to `out`. Throws WriteError as SqlValues::append does.
  void append(const zuved::Row& row, const std::vector<table::OutputColumn>& columns,
              std::string& out);
  // `lines` (the renamed columns' warnings) and then each column's line of
  // what its values could not hold: an SQL output's warnings().
  std::vector<std::string> warnings(std::vector<std::string> lines,
                                    const std::vector<table::OutputColumn>& columns) const {
    for (size_t i = 0; i < columns.size(); ++i)
      if (std::string line = values_.warning(i, columns[i].name); !line.empty())
        lines.push_back(std::move(line));
    return lines;
  }

 private:
  table::SqlDialect dialect_;
  SqlValues values_;
};

// A writer that only writes rows' bytes into `out`, as SqlRowText makes
// them, counting what it could not hold: the rowFormatter() of every SQL
// output. `columns` must outlive it.
std::unique_ptr<Writer> makeSqlRowFormatter(table::SqlDialect dialect, const CodePage& codePage,
                                            const std::vector<table::OutputColumn>& columns,
                                            output::OutputBuffer& out);

}  // namespace zuved::writers
