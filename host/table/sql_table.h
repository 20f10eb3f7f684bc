// sql_table.h - a table as the SQL outputs see it: column names a dialect keeps
// apart, column types from the value kinds, the CREATE TABLE statement, and the
// value that a floating-point field stands for.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "output_table.h"
#include "sql_quoting.h"
#include "zuved/value.h"

namespace zuved::table {

// The column's type: from its role for dates and times (DATE, TIME),
// else from its value kind: INTEGER (mysql: INT) for 32-bit integers, REAL
// (postgres: DOUBLE PRECISION, mysql: DOUBLE) for both float widths, TEXT
// for strings and for kinds whose values arrive as null.
const char* sqlTypeName(const zuved::Column& column, SqlDialect dialect) noexcept;

// Longest identifier PostgreSQL keeps whole, in bytes; it cuts longer ones.
inline constexpr size_t kPostgresNameLimit = 63;
// Longest identifier MySQL takes, in characters; it refuses longer ones.
inline constexpr size_t kMysqlNameLimit = 64;

// The table's name and column names as they go into SQL: first in the form
// of the table's sqlNameStyle (--names; two columns it makes one name are
// refused with NameStyleRefused naming both), then as the dialect
// takes them. SQLite and MySQL
// take column names that differ only in ASCII case for one, so such a name
// gets _2, _3...; for postgres and mysql a name longer than the dialect's
// limit is cut at a character boundary (and made unique again), and a name
// that is not UTF-8 is refused with std::invalid_argument (their sessions
// are UTF-8). MySQL refuses a name that ends in a space: those are dropped.
// What sqlNames throws for names that --names makes unusable: two columns
// of one name, or a table name of no letter or digit.
class NameStyleRefused : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct SqlNames {
  SqlDialect dialect = SqlDialect::Sqlite;
  std::string table;
  std::vector<std::string> columns;  // parallel to Table::columns
  // One warning per name written otherwise than the table has it (beyond
  // the form --names asks for), with both names and why:
  // `column "NAME" is written as "NAME_2": ...`.
  std::vector<std::string> renamed;
};
SqlNames sqlNames(const Table& table, SqlDialect dialect);

// The key under which the dialect takes `tableName` (in `style`) for the
// same table as another: two tables of one output must have different keys.
std::string sqlTableKey(const std::string& tableName, SqlDialect dialect,
                        NameStyle style = NameStyle::AsIs);

// Appends "name" ("col", ...): the table and its columns, quoted, as INSERT
// and COPY name them.
void appendTableWithColumns(const SqlNames& names, std::string& out);

// ("col" TYPE, ...): the columns of the table as CREATE TABLE declares them.
std::string columnDefinitions(const Table& table, const SqlNames& names, SqlDialect dialect);

// CREATE TABLE "name" ("col" TYPE, ...); with no line end (for mysql with
// the table's character set, utf8mb4).
std::string createTableStatement(const Table& table, const SqlNames& names, SqlDialect dialect,
                                 bool ifNotExists = false);

// A float value as a database column keeps it: a 4-byte float's is
// zuved::floatValue (0.1f gives 0.1, not 0.100000001490116), so that it
// reads back as the number the database showed. Databases receive the full
// value, not the column's rounded form. A zero is 0.0, never -0.0, as
// SQLite holds it.
double databaseReal(const zuved::Value& value) noexcept;
// Its shortest text that reads back exactly (finite values only); returns
// the length written into `out` (kNumberTextRoom bytes).
size_t formatDatabaseReal(const zuved::Value& value, char* out) noexcept;

}  // namespace zuved::table
