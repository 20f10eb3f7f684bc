// query_table.cpp - a query's result columns and rows as the writers take them.
#include "query_table.h"

#include <cstring>
#include <limits>
#include <set>

namespace zuved::cli {
namespace {

// Matches the whole declared type, ignoring case, so VARCHAR(10) gives Other, as does the null
// SQLite returns for an expression. The constructor takes Other as a sign to look at the first
// row's value instead.
zuved::ValueKind kindOfDeclared(const char* declared) {
  if (declared == nullptr) return zuved::ValueKind::Other;
  if (strcasecmp(declared, "INTEGER") == 0) return zuved::ValueKind::Int32;
  if (strcasecmp(declared, "REAL") == 0) return zuved::ValueKind::Float8;
  if (strcasecmp(declared, "TEXT") == 0) return zuved::ValueKind::String;
  return zuved::ValueKind::Other;
}

zuved::ValueKind kindOfValue(int type) {
  switch (type) {
    case SQLITE_INTEGER: return zuved::ValueKind::Int32;
    case SQLITE_FLOAT: return zuved::ValueKind::Float8;
    default: return zuved::ValueKind::String;
  }
}

zuved::ColumnRole roleOf(zuved::ValueKind kind) {
  switch (kind) {
    case zuved::ValueKind::Int32: return zuved::ColumnRole::Integer;
    case zuved::ValueKind::Float4:
    case zuved::ValueKind::Float8: return zuved::ColumnRole::Float;
    default: return zuved::ColumnRole::Text;
  }
}

// Folds A to Z only, as SQLite does when it compares names; bytes of UTF-8 sequences pass
// unchanged.
std::string asciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

}  // namespace

QueryTable::QueryTable(sqlite3_stmt* statement, bool hasRow, std::string name)
    : statement_(statement) {
  const int count = sqlite3_column_count(statement);
  std::set<std::string> taken;  // a name twice would be a JSON key twice
  for (int i = 0; i < count; ++i) {
    zuved::Column c;
    const char* given = sqlite3_column_name(statement, i);
    const std::string wanted = given != nullptr ? given : "column" + std::to_string(i + 1);
    c.name = wanted;
    // Counts up until the lowered name is new: columns a, A, a become a, A_2, a_3, since the third
    // finds a_2 already taken.
    for (int n = 2; !taken.insert(asciiLower(c.name)).second; ++n)
      c.name = wanted + "_" + std::to_string(n);
    c.kind = kindOfDeclared(sqlite3_column_decltype(statement, i));
    // SQLite defines a column's type only while a row is current, so an empty result falls back to
    // String.
    if (c.kind == zuved::ValueKind::Other)
      c.kind = hasRow ? kindOfValue(sqlite3_column_type(statement, i)) : zuved::ValueKind::String;
    c.role = roleOf(c.kind);
    columns_.push_back(std::move(c));
  }
  table_.name = std::move(name);
  // Runs only once columns_ is full: each OutputColumn points into it, and a push_back that
  // reallocates would leave those pointers dangling.
  for (size_t i = 0; i < columns_.size(); ++i)
    table_.columns.push_back(OutputColumn{columns_[i].name, &columns_[i], i});
  values_.resize(columns_.size());
  wide_.resize(columns_.size());
}

// Each call refills the same values_ and row_. A value's type comes from the cell itself and may
// differ from its column's kind, since SQLite lets one column mix types.
const zuved::Row& QueryTable::row(uint32_t index) {
  for (size_t i = 0; i < values_.size(); ++i) {
    const int col = static_cast<int>(i);
    zuved::Value& v = values_[i];
    v = zuved::Value{};
    switch (sqlite3_column_type(statement_, col)) {
      case SQLITE_NULL: break;
      case SQLITE_INTEGER: {
        const sqlite3_int64 n = sqlite3_column_int64(statement_, col);
        // 2147483647 still fits Int32; 3000000000 goes out as text, its digits kept in wide_[i] so
        // that they outlive this block.
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
          v.type = zuved::Value::Type::Int32;
          v.i32 = static_cast<int32_t>(n);
        } else {
          wide_[i] = std::to_string(n);
          v.type = zuved::Value::Type::String;
          v.text = wide_[i];
        }
        break;
      }
      case SQLITE_FLOAT:
        v.type = zuved::Value::Type::Float8;
        v.f64 = sqlite3_column_double(statement_, col);
        break;
      default: {
        // Text, and a blob's bytes as they are.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, col));
        v.type = zuved::Value::Type::String;
        // The length is asked for after the pointer, the order SQLite advises. A zero-length blob
        // comes back as null and becomes an empty string, not a NULL.
        v.text = std::string_view(bytes != nullptr ? bytes : "",
                                  static_cast<size_t>(sqlite3_column_bytes(statement_, col)));
        break;
      }
    }
  }
  row_.index = index;
  row_.position = 0;
  row_.values = values_;
  return row_;
}

}  // namespace zuved::cli
