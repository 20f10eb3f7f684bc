// sql_table.cpp - a table as the SQL outputs see it: column names, types, CREATE TABLE.
#include "sql_table.h"

#include <charconv>
#include <cstdint>
#include <set>
#include <stdexcept>

#include "number_text.h"

namespace zuved::cli {
namespace {

// Changes only A to Z: bytes of multi-byte characters stay as they are, and no locale plays a
// part.
std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return lower;
}

// The longest prefix of at most `limit` bytes that does not end inside a
// UTF-8 sequence.
std::string_view cutAtCharacter(std::string_view name, size_t limit) {
  // Past this line name[limit] exists, so the loop below may read it.
  if (name.size() <= limit) return name;
  // name[end] is the first byte left out; while it is a continuation byte, the cut moves back.
  // With a limit of 63 and a two-byte character at offsets 62 and 63, end goes to 62 and the whole
  // character is dropped.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// The first `limit` characters of a UTF-8 name.
std::string_view firstCharacters(std::string_view name, size_t limit) {
  size_t characters = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    // Continuation bytes count for nothing, so a character is counted at its first byte. For "aéb"
    // and a limit of 2, b is the third character, at offset 3, and the result is the three bytes
    // of "aé".
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
    if (characters++ == limit) return name.substr(0, i);
  }
  return name;
}

bool utf8Only(SqlDialect dialect) { return dialect != SqlDialect::Sqlite; }
bool caseBlind(SqlDialect dialect) { return dialect != SqlDialect::Postgres; }

// The names given out so far in one scope, kept apart as the dialect compares them. The order of
// add() calls matters: the first to ask for a name keeps it, later ones get a suffix.
class NameSet {
 public:
  explicit NameSet(SqlDialect dialect) : dialect_(dialect) {}

  // The UTF-8 check comes first because fit() finds character boundaries by the bits of UTF-8
  // bytes.
  std::string add(const std::string& wanted, const char* what) {
    if (utf8Only(dialect_) && !isValidUtf8(wanted))
      throw std::invalid_argument(std::string(what) + " \"" + wanted + "\" is not UTF-8, which " +
                                  (dialect_ == SqlDialect::Mysql ? "MySQL" : "PostgreSQL") +
                                  " requires here; name the database's code page with --encoding");
    const std::string base(fit(wanted, 0));
    std::string name = base;
    // insert() both tests and claims the key, so the loop ends with the name reserved. In SQLite
    // the columns a, A, a_2 become a, A_2 and a_2_2, since A_2 has already claimed the key a_2.
    for (int n = 2; !taken_.insert(key(name)).second; ++n) {
      const std::string suffix = "_" + std::to_string(n);
      // Cuts `wanted` afresh to leave room for the suffix, which would otherwise push the name
      // over the limit again. For PostgreSQL, "_2" leaves 61 bytes of the name and "_10" leaves
      // 60.
      name = std::string(fit(wanted, suffix.size())) + suffix;
    }
    return name;
  }

 private:
  std::string_view fit(std::string_view name, size_t room) const {
    if (dialect_ == SqlDialect::Postgres) return cutAtCharacter(name, kPostgresNameLimit - room);
    if (dialect_ != SqlDialect::Mysql) return name;
    // MySQL's limit counts characters, not bytes. It refuses names that end in a space, and the
    // cut can leave one at the end, so the spaces are trimmed after it.
    name = firstCharacters(name, kMysqlNameLimit - room);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
  }
  // Used for comparing only; the name that add() returns keeps its case.
  std::string key(const std::string& name) const {
    return caseBlind(dialect_) ? asciiLower(name) : name;
  }

  SqlDialect dialect_;
  std::set<std::string> taken_;
};

}  // namespace

// The role is asked before the kind, so a date or time column gets its own type however its values
// are stored.
const char* sqlTypeName(const zuved::Column& column, SqlDialect dialect) noexcept {
  if (column.role == zuved::ColumnRole::Date) return "DATE";
  if (column.role == zuved::ColumnRole::Time) return "TIME";
  switch (column.kind) {
    case zuved::ValueKind::Int32: return dialect == SqlDialect::Mysql ? "INT" : "INTEGER";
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
  // The table name has a set of its own, so a column may bear the table's name without getting a
  // suffix.
  names.table = NameSet(dialect).add(table.name, "the table name");
  NameSet columns(dialect);
  for (const OutputColumn& c : table.columns)
    names.columns.push_back(columns.add(c.name, "the column name"));
  return names;
}

// Two table names with equal keys would name the same table in the dialect. Running the name
// through sqlNames on a table without columns applies the same cutting as the real statements: in
// PostgreSQL, two ASCII names alike in their first 63 bytes share a key. Throws as sqlNames does
// for a name that is not UTF-8.
std::string sqlTableKey(const std::string& tableName, SqlDialect dialect) {
  Table table;
  table.name = tableName;
  const std::string name = sqlNames(table, dialect).table;
  return caseBlind(dialect) ? asciiLower(name) : name;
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
  // Naming the character set keeps the table from taking the database's default, which may not
  // hold all of UTF-8.
  sql += dialect == SqlDialect::Mysql ? " DEFAULT CHARSET=utf8mb4;" : ";";
  return sql;
}

// Pairs names.columns[i] with table.columns[i], so `names` must have been made from this same
// table.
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
  if (value.type == zuved::Value::Type::Float8) return value.f64;
  if (value.type != zuved::Value::Type::Float4) return 0;
  char text[kNumberTextRoom];
  const size_t len = formatShortest(value.f32, text);
  // The common case without from_chars: a plain decimal of at most 15
  // digits is m / 10^k with m and 10^k both exact doubles, so the one
  // correctly rounded division gives the double nearest the text, which is
  // what from_chars gives.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  size_t i = text[0] == '-' ? 1 : 0;
  uint64_t mantissa = 0;
  // Leading zeros count too, which only sends a few more texts to from_chars.
  int digits = 0;
  int decimals = -1;  // digits after the point, once one was seen
  bool plain = i < len;
  for (; i < len && plain; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      ++digits;
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      plain = false;  // an exponent, inf or nan
    }
  }
  // The limit of 15 digits also rules out any text long enough to overflow the mantissa. Without a
  // point, decimals is still -1 and the divisor is 1.
  if (plain && digits <= 15 && decimals <= 22) {
    const double magnitude = static_cast<double>(mantissa) / kPowers[decimals < 0 ? 0 : decimals];
    // The sign comes from the text, not the mantissa, so "-0" stays a negative zero.
    return text[0] == '-' ? -magnitude : magnitude;
  }
  double d = static_cast<double>(value.f32);
  std::from_chars(text, text + len, d);  // leaves d as it is for inf and nan
  return d;
}

// Formats a 4-byte float from f32 itself; widened to a double first, 0.1f would come out as
// 0.10000000149011612. Any type but Float4 is read from f64.
size_t formatDatabaseReal(const zuved::Value& value, char* out) noexcept {
  return value.type == zuved::Value::Type::Float4 ? formatShortest(value.f32, out)
                                                  : formatShortest(value.f64, out);
}

}  // namespace zuved::cli
