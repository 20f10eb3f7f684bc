// sql_values.cpp - the values of SQL scripts in each dialect, and what could not go in.
#include "sql_values.h"

#include <cmath>

#include "number_text.h"
#include "output_safety.h"
#include "sql_table.h"
#include "zuved/dates.h"

namespace zuved::writers {

using output::WriteError;
using table::appendCopyField;
using table::appendMysqlStringLiteral;
using table::appendStringLiteral;
using table::databaseReal;
using table::formatDatabaseReal;
using table::formatInt32;
using table::formatInt64;
using table::isValidUtf8;
using table::kNumberTextRoom;
using table::OutputColumn;
using table::SqlDialect;

namespace {

std::string counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Puts a column's counts into one sentence, such as: column "X": 2 NaNs and 1 infinity went in as
// NULL, followed by the dialect's reason. An empty result means that nothing was counted, and
// SqlRowText::warnings leaves such a column out.
std::string sqlValueWarning(const ValueCounts& counts, size_t index, const std::string& name,
                            SqlDialect dialect) {
  // Each column has four slots in a row: NotADate of column 2 is slot 2 * 4 + 2 = 10.
  auto at = [&](SqlCount kind) { return counts.at(sqlCountSlot(index, kind)); };
  // A column is a date, a time or a number: one of these at most.
  std::string what;
  if (const uint64_t n = at(SqlCount::NotADate))
    what = counted(n, "date that is no calendar date", "dates that are no calendar date") +
           " went in as NULL";
  if (const uint64_t n = at(SqlCount::NotATime))
    what = counted(n, "time that is no time of day", "times that are no time of day") +
           " went in as NULL";
  const uint64_t nan = at(SqlCount::NotANumber);
  const uint64_t infinite = at(SqlCount::Infinite);
  if (nan > 0 || infinite > 0) {
    if (nan > 0) what = counted(nan, "NaN", "NaNs");
    if (infinite > 0)
      what += (what.empty() ? "" : " and ") + counted(infinite, "infinity", "infinities");
    // PostgreSQL never gets here with counts from appendReal, which writes its NaNs and infinities
    // as they are. SQLite counts only NaNs, so its reason speaks of nothing else.
    what += dialect == SqlDialect::Mysql ? " went in as NULL (MySQL's DOUBLE holds none)"
                                         : " went in as NULL (SQLite holds no NaN)";
  }
  if (what.empty()) return what;
  return "column \"" + name + "\": " + what;
}

// The value's type decides first, and the column's role matters only for String values. A Null in
// a date column is therefore a plain NULL that no warning counts.
void SqlValues::append(const zuved::Value& v, size_t index, const OutputColumn& column,
                       const zuved::Row& row, std::string& out) {
  switch (v.type) {
    case zuved::Value::Type::Null: appendNull(out); return;
    case zuved::Value::Type::Int32: {
      char number[kNumberTextRoom];
      out.append(number, formatInt32(v.i32, number));
      return;
    }
    case zuved::Value::Type::Int64: {
      char number[kNumberTextRoom];
      out.append(number, formatInt64(v.i64, number));
      return;
    }
    case zuved::Value::Type::Float4:
    case zuved::Value::Type::Float8: appendReal(v, index, out); return;
    case zuved::Value::Type::String: break;
  }
  // Date and time values arrive as strings with their parsed parts beside the text; the parts are
  // what is written, not v.text.
  switch (column.source->role) {
    case zuved::ColumnRole::Date:
      if (!v.date.valid()) return appendCountedNull(index, SqlCount::NotADate, out);
      char date[zuved::kIsoDateLength];
      zuved::writeIsoDate(v.date, date);
      // The buffer has no terminating zero, so its size gives the length.
      return appendPlain(std::string_view(date, sizeof date), out);
    case zuved::ColumnRole::Time:
      // Negative seconds mark a text that is no time; 0 is midnight and goes in as a time.
      if (v.seconds < 0) return appendCountedNull(index, SqlCount::NotATime, out);
      char time[zuved::kTimeLength];
      zuved::writeTime(v.seconds, time);
      return appendPlain(std::string_view(time, sizeof time), out);
    default: appendText(v, column, row, out); return;
  }
}

std::string SqlValues::warning(size_t index, const std::string& name) const {
  return sqlValueWarning(counts_, index, name, dialect_);
}

// Tests the value before formatting it, since formatDatabaseReal takes finite values only.
void SqlValues::appendReal(const zuved::Value& v, size_t index, std::string& out) {
  const double d = databaseReal(v);
  if (std::isfinite(d)) {
    char number[kNumberTextRoom];
    out.append(number, formatDatabaseReal(v, number));
    return;
  }
  const bool nan = std::isnan(d);
  switch (dialect_) {
    // These words stand bare in a COPY field, where PostgreSQL reads them as floating-point
    // values.
    case SqlDialect::Postgres: out += nan ? "NaN" : d < 0 ? "-Infinity" : "Infinity"; return;
    case SqlDialect::Sqlite:
      // SQLite keeps infinities (a literal past the largest double) but no NaN.
      if (!nan) {
        out += d < 0 ? "-9e999" : "9e999";
        return;
      }
      break;
    case SqlDialect::Mysql: break;
  }
  // Reached by a NaN in SQLite and by a NaN or infinity in MySQL.
  appendCountedNull(index, nan ? SqlCount::NotANumber : SqlCount::Infinite, out);
}

void SqlValues::appendText(const zuved::Value& v, const OutputColumn& column, const zuved::Row& row,
                           std::string& out) {
  // text_ is a member so that its memory serves one value after another; it must be emptied first,
  // or the previous value's text would stay in front.
  text_.clear();
  codePage_.append(v.text, text_);
  // SQLite leaves before the UTF-8 check, so with a raw code page its literals carry the bytes
  // unchanged.
  if (dialect_ == SqlDialect::Sqlite) return appendStringLiteral(text_, out);
  // Checks the text after the code page has converted it, as those are the bytes the server gets.
  // The message counts records from 1, so row index 0 is record 1.
  if (!isValidUtf8(text_))
    throw WriteError("record " + std::to_string(row.index + 1) + ", column \"" + column.name +
                     "\": text that is not UTF-8 cannot go to " +
                     (dialect_ == SqlDialect::Mysql ? "MySQL" : "PostgreSQL") +
                     "; name the database's code page with --encoding");
  if (dialect_ == SqlDialect::Postgres) return appendCopyField(text_, out);
  appendMysqlStringLiteral(text_, out);
}

// In COPY text format an empty field is an empty string and the word NULL is ordinary text, so a
// null needs its own mark.
void SqlValues::appendNull(std::string& out) const {
  out += dialect_ == SqlDialect::Postgres ? "\\N" : "NULL";
}

void SqlValues::appendCountedNull(size_t index, SqlCount kind, std::string& out) {
  counts_.count(sqlCountSlot(index, kind));
  appendNull(out);
}

// Escapes nothing, so it suits only texts without quotes, backslashes, tabs or line ends, as the
// digits and separators of dates and times are. Other text goes through appendText.
void SqlValues::appendPlain(std::string_view text, std::string& out) const {
  if (dialect_ == SqlDialect::Postgres) {
    out += text;
    return;
  }
  out += '\'';
  out += text;
  out += '\'';
}

}  // namespace zuved::writers
