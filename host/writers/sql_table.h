// A table as the SQL outputs see it: column names a dialect keeps apart,
// column types from the value kinds, the CREATE TABLE statement, and the
// value that a floating-point field stands for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sql_quoting.h"
#include "writer.h"
#include "zuved/value.h"

namespace zuved::cli {

// INTEGER for 32-bit integers, REAL (postgres: DOUBLE PRECISION) for both
// float widths, TEXT for strings and for kinds whose values arrive as null.
const char* sqlTypeName(zuved::ValueKind kind, SqlDialect dialect) noexcept;

// Longest identifier PostgreSQL keeps whole, in bytes; it cuts longer ones.
inline constexpr size_t kPostgresNameLimit = 63;

// The table's name and column names as they go into SQL. SQLite takes
// column names that differ only in ASCII case for one, so such a name gets
// _2, _3...; for postgres a name longer than its limit is cut at a
// character boundary (and made unique again) so that the server does not
// cut it itself, and a name that is not UTF-8 is refused with
// std::invalid_argument (the server accepts nothing else).
struct SqlNames {
  std::string table;
  std::vector<std::string> columns;  // parallel to Table::columns
  // One warning per name written otherwise than the table has it, with
  // both names and why: `column "NAME" is written as "NAME_2": ...`.
  std::vector<std::string> renamed;
};
SqlNames sqlNames(const Table& table, SqlDialect dialect);

// Appends "name" ("col", ...): the table and its columns, quoted, as INSERT
// and COPY name them.
void appendTableWithColumns(const SqlNames& names, std::string& out);

// CREATE TABLE "name" ("col" TYPE, ...); with no line end.
std::string createTableStatement(const Table& table, const SqlNames& names, SqlDialect dialect,
                                 bool ifNotExists = false);

// A float value as a database column keeps it: a 4-byte float's is
// zuved::floatValue (0.1f gives 0.1, not 0.100000001490116), so that it
// reads back as the number the database showed. Databases receive the full
// value, not the column's rounded form.
double databaseReal(const zuved::Value& value) noexcept;
// Its shortest text that reads back exactly (finite values only); returns
// the length written into `out` (kNumberTextRoom bytes).
size_t formatDatabaseReal(const zuved::Value& value, char* out) noexcept;

}  // namespace zuved::cli
