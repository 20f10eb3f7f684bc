// sql_table.cpp - a table as the SQL outputs see it: column names, types, CREATE TABLE.
#include "sql_table.h"

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>

#include "number_text.h"
#include "zuved/ascii_case.h"
#include "zuved/number_value.h"

namespace zuved::table {
namespace {

// The longest prefix of at most `limit` bytes that does not end inside a
// UTF-8 sequence.
std::string_view cutAtCharacter(std::string_view name, size_t limit) {
  if (name.size() <= limit) return name;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// The first `limit` characters of a UTF-8 name.
std::string_view firstCharacters(std::string_view name, size_t limit) {
  size_t characters = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
    if (characters++ == limit) return name.substr(0, i);
  }
  return name;
}

bool utf8Only(SqlDialect dialect) { return dialect != SqlDialect::Sqlite; }
bool caseBlind(SqlDialect dialect) { return dialect != SqlDialect::Postgres; }
// What the dialect takes two names for one by.
std::string nameKey(const std::string& name, SqlDialect dialect) {
  return caseBlind(dialect) ? asciiLower(name) : name;
}

// The column names in the form --names asks for: two that it makes one name
// are refused, naming both, since a suffix would undo the form asked for;
// one it leaves nothing of is column_N (N its place), warned of.
std::vector<std::string> styledColumns(const Table& table, SqlDialect dialect,
                                       std::vector<std::string>& renamed) {
  const NameStyle style = table.sqlNameStyle;
  std::vector<std::string> styled;
  std::map<std::string, const std::string*> madeFrom;  // key of a styled name, its column's
  for (const OutputColumn& c : table.columns) {
    std::string name = styledName(c.name, style);
    if (name.empty() && style != NameStyle::AsIs) {
      name = "column_" + std::to_string(c.sourceIndex + 1);
      renamed.push_back("column \"" + c.name + "\" is written as \"" + name + "\": --names " +
                        std::string(nameStyleName(style)) + " leaves no letter or digit of it");
    }
    const auto [at, fresh] = madeFrom.emplace(nameKey(name, dialect), &c.name);
    if (!fresh && style != NameStyle::AsIs)
      throw NameStyleRefused("--names " + std::string(nameStyleName(style)) +
                             " makes the columns \"" + *at->second + "\" and \"" + c.name +
                             "\" the same name, \"" + name + "\"");
    styled.push_back(std::move(name));
  }
  return styled;
}

class NameSet {
 public:
  explicit NameSet(SqlDialect dialect) : dialect_(dialect) {}

  // `wanted` is the name `shown` in the form --names asks for; `what`
  // names the name in messages ("the column name"); `kind` in the warning
  // of a rename ("column"), which only a name other than `wanted` gets.
  std::string add(const std::string& shown, const std::string& wanted, const char* what,
                  const char* kind, std::vector<std::string>& renamed) {
    if (utf8Only(dialect_) && !isValidUtf8(wanted))
      throw std::invalid_argument(std::string(what) + " \"" + shown + "\" is not UTF-8, which " +
                                  (dialect_ == SqlDialect::Mysql ? "MySQL" : "PostgreSQL") +
                                  " requires here; name the database's code page with --encoding");
    const std::string base(fit(wanted, 0));
    std::string name = base;
    bool suffixed = false;
    for (int n = 2; !taken_.insert(key(name)).second; ++n) {
      std::string suffix = "_";
      suffix += std::to_string(n);
      name = std::string(fit(wanted, suffix.size())) + suffix;
      suffixed = true;
    }
    if (name != wanted)
      renamed.push_back(std::string(kind) + " \"" + shown + "\" is written as \"" + name +
                        "\": " + renameReason(base != wanted, suffixed));
    return name;
  }

 private:
  std::string_view fit(std::string_view name, size_t room) const {
    if (dialect_ == SqlDialect::Postgres) return cutAtCharacter(name, kPostgresNameLimit - room);
    if (dialect_ != SqlDialect::Mysql) return name;
    name = firstCharacters(name, kMysqlNameLimit - room);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
  }
  std::string renameReason(bool cut, bool suffixed) const {
    if (!cut && caseBlind(dialect_))
      return std::string(dialect_ == SqlDialect::Mysql ? "MySQL" : "SQLite") +
             " takes names that differ only in case for one name";
    if (!cut) return "another name is the same";
    const std::string limit =
        dialect_ == SqlDialect::Mysql
            ? "MySQL keeps at most " + std::to_string(kMysqlNameLimit) +
                  " characters of a name and no blanks at its end"
            : "PostgreSQL keeps at most " + std::to_string(kPostgresNameLimit) + " bytes of a name";
    return suffixed ? limit + ", and another name cut so is the same" : limit;
  }
  std::string key(const std::string& name) const { return nameKey(name, dialect_); }

  SqlDialect dialect_;
  std::set<std::string> taken_;
};

}  // namespace

const char* sqlTypeName(const zuved::Column& column, SqlDialect dialect) noexcept {
  if (column.role == zuved::ColumnRole::Date) return "DATE";
  if (column.role == zuved::ColumnRole::Time) return "TIME";
  switch (column.kind) {
    case zuved::ValueKind::Int32: return dialect == SqlDialect::Mysql ? "INT" : "INTEGER";
    case zuved::ValueKind::Int64: return dialect == SqlDialect::Sqlite ? "INTEGER" : "BIGINT";
    case zuved::ValueKind::Float4:
    case zuved::ValueKind::Float8:
      return dialect == SqlDialect::Postgres ? "DOUBLE PRECISION"
             : dialect == SqlDialect::Mysql  ? "DOUBLE"
                                             : "REAL";
    case zuved::ValueKind::String:
    case zuved::ValueKind::Other: break;
  }
  return "TEXT";
}

SqlNames sqlNames(const Table& table, SqlDialect dialect) {
  SqlNames names;
  names.dialect = dialect;
  const std::string tableName = styledName(table.name, table.sqlNameStyle);
  if (tableName.empty() && table.sqlNameStyle != NameStyle::AsIs)
    throw NameStyleRefused("--names " + std::string(nameStyleName(table.sqlNameStyle)) +
                           " leaves no letter or digit of the table name \"" + table.name +
                           "\"; name the table with --table");
  names.table =
      NameSet(dialect).add(table.name, tableName, "the table name", "table", names.renamed);
  const std::vector<std::string> styled = styledColumns(table, dialect, names.renamed);
  NameSet columns(dialect);
  for (size_t i = 0; i < table.columns.size(); ++i)
    names.columns.push_back(
        columns.add(table.columns[i].name, styled[i], "the column name", "column", names.renamed));
  return names;
}

std::string sqlTableKey(const std::string& tableName, SqlDialect dialect, NameStyle style) {
  Table table;
  table.name = tableName;
  table.sqlNameStyle = style;
  return nameKey(sqlNames(table, dialect).table, dialect);
}

void appendTableWithColumns(const SqlNames& names, std::string& out) {
  appendQuotedIdentifier(names.table, names.dialect, out);
  out += " (";
  for (size_t i = 0; i < names.columns.size(); ++i) {
    if (i > 0) out += ", ";
    appendQuotedIdentifier(names.columns[i], names.dialect, out);
  }
  out += ')';
}

std::string createTableStatement(const Table& table, const SqlNames& names, SqlDialect dialect,
                                 bool ifNotExists) {
  std::string sql = ifNotExists ? "CREATE TABLE IF NOT EXISTS " : "CREATE TABLE ";
  appendQuotedIdentifier(names.table, dialect, sql);
  sql += ' ';
  sql += columnDefinitions(table, names, dialect);
  sql += dialect == SqlDialect::Mysql ? " DEFAULT CHARSET=utf8mb4;" : ";";
  return sql;
}

std::string columnDefinitions(const Table& table, const SqlNames& names, SqlDialect dialect) {
  std::string sql = "(";
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) sql += ", ";
    appendQuotedIdentifier(names.columns[i], dialect, sql);
    sql += ' ';
    sql += sqlTypeName(*table.columns[i].source, dialect);
  }
  sql += ')';
  return sql;
}

double databaseReal(const zuved::Value& value) noexcept {
  double d = 0;
  if (value.type == zuved::Value::Type::Float8) d = value.f64;
  if (value.type == zuved::Value::Type::Float4) d = zuved::floatValue(value.f32);
  // SQLite keeps a real that is a whole number as an integer, so -0.0 reads
  // back as 0.0: the zero without its sign is the one every SQLite value has.
  return d == 0 ? 0.0 : d;
}

size_t formatDatabaseReal(const zuved::Value& value, char* out) noexcept {
  return value.type == zuved::Value::Type::Float4 ? formatShortest(value.f32, out)
                                                  : formatShortest(value.f64, out);
}

}  // namespace zuved::table
