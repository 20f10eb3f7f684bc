// query_table.cpp - a query's result columns and rows as the writers take them.
#include "query_table.h"

#include <set>

#include "number_text.h"
#include "zuved/ascii_case.h"

namespace zuved::cli {

using table::formatShortest;
using table::kNumberTextRoom;
using table::OutputColumn;

namespace {

// Only these two words, in upper or lower case, are told apart. BIGINT, or an expression with no
// declared type, gives String.
zuved::ValueKind kindOfDeclared(const char* declared) {
  if (declared == nullptr) return zuved::ValueKind::String;
  if (zuved::sameIgnoringAsciiCase(declared, "INTEGER")) return zuved::ValueKind::Int32;
  if (zuved::sameIgnoringAsciiCase(declared, "REAL")) return zuved::ValueKind::Float8;
  return zuved::ValueKind::String;
}

// The order picks a kind that suits everything seen: 1 and 2 give Int32, 1 and 2.5 give Float8,
// and a single text makes the whole column String. The declared type decides only when none of
// these was seen, as in a result without rows.
zuved::ValueKind kindOfValues(const ColumnValues& seen, const char* declared) {
  if (seen.text) return zuved::ValueKind::String;
  if (seen.real) return zuved::ValueKind::Float8;
  if (seen.wide) return zuved::ValueKind::Int64;
  if (seen.integer) return zuved::ValueKind::Int32;
  return kindOfDeclared(declared);
}

zuved::ColumnRole roleOf(zuved::ValueKind kind) {
  switch (kind) {
    case zuved::ValueKind::Int32:
    case zuved::ValueKind::Int64: return zuved::ColumnRole::Integer;
    case zuved::ValueKind::Float4:
    case zuved::ValueKind::Float8: return zuved::ColumnRole::Float;
    default: return zuved::ColumnRole::Text;
  }
}

}  // namespace

QueryTable::QueryTable(sqlite3_stmt* query, const std::vector<ColumnValues>& seen,
                       std::string name) {
  const int count = sqlite3_column_count(query);
  std::set<std::string> taken;  // a name twice would be a JSON key twice
  for (int i = 0; i < count; ++i) {
    zuved::Column c;
    const char* given = sqlite3_column_name(query, i);
    const std::string wanted = given != nullptr ? given : "column" + std::to_string(i + 1);
    c.name = wanted;
    // Names are compared in lower case but keep their own spelling: ID, id, Id become ID, id_2,
    // Id_3. The third tries Id_2 first and finds it taken.
    for (int n = 2; !taken.insert(asciiLower(c.name)).second; ++n)
      c.name = wanted + "_" + std::to_string(n);
    const size_t at = static_cast<size_t>(i);
    // A column beyond the end of `seen` counts as one without values, which leaves its declared
    // type to decide.
    c.kind = kindOfValues(at < seen.size() ? seen[at] : ColumnValues{},
                          sqlite3_column_decltype(query, i));
    c.role = roleOf(c.kind);
    columns_.push_back(std::move(c));
  }
  table_.name = std::move(name);
  // Done in a second loop because each entry points into columns_; while that vector still grows,
  // its elements can move and the pointers would dangle.
  for (size_t i = 0; i < columns_.size(); ++i)
    table_.columns.push_back(OutputColumn{columns_[i].name, &columns_[i], i});
  values_.resize(columns_.size());
  texts_.resize(columns_.size());
}

// The row is built in members that the next call overwrites, and its text may lie in SQLite's own
// memory. Finish with it before stepping the statement or calling again.
const zuved::Row& QueryTable::row(sqlite3_stmt* statement, uint32_t index) {
  for (size_t i = 0; i < values_.size(); ++i) {
    const int col = static_cast<int>(i);
    const zuved::ValueKind kind = columns_[i].kind;
    zuved::Value& v = values_[i];
    v = zuved::Value{};
    // Asked before the value is read, since SQLite leaves the type undefined once a read has
    // converted the value. A null keeps the fresh Value set above.
    switch (sqlite3_column_type(statement, col)) {
      case SQLITE_NULL: break;
      case SQLITE_INTEGER: {
        const sqlite3_int64 n = sqlite3_column_int64(statement, col);
        if (kind == zuved::ValueKind::Int32) {
          v.type = zuved::Value::Type::Int32;
          // The cast keeps only 32 bits, so a column with larger numbers must have been given
          // Int64 through seen.wide.
          v.i32 = static_cast<int32_t>(n);
        } else if (kind == zuved::ValueKind::Int64) {
          v.type = zuved::Value::Type::Int64;
          v.i64 = n;
        } else if (kind == zuved::ValueKind::Float8) {
          v.type = zuved::Value::Type::Float8;
          v.f64 = static_cast<double>(n);
        } else {
          // The digits go into the column's own buffer, not a local string, so that they are still
          // there after this call returns.
          texts_[i] = std::to_string(n);
          v.type = zuved::Value::Type::String;
          v.text = texts_[i];
        }
        break;
      }
      case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(statement, col);
        if (kind == zuved::ValueKind::Float8) {
          v.type = zuved::Value::Type::Float8;
          v.f64 = d;
        } else {  // a text column: the real's shortest text
          char number[kNumberTextRoom];
          texts_[i].assign(number, formatShortest(d, number));
          v.type = zuved::Value::Type::String;
          v.text = texts_[i];
        }
        break;
      }
      default: {
        // Text, and a blob's bytes as they are.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, col));
        v.type = zuved::Value::Type::String;
        // The length comes from SQLite, not from a terminator, so zero bytes inside a blob are
        // kept. An empty blob comes as a null pointer, hence the stand-by literal.
        v.text = std::string_view(bytes != nullptr ? bytes : "",
                                  static_cast<size_t>(sqlite3_column_bytes(statement, col)));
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
