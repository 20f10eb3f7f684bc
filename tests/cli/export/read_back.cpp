// read_back.cpp - rows read back from an export or a database engine, in one comparable form.
#include "read_back.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace zuved::test {
namespace {

// Brings CSV text, separated output of database clients and SQLite results into one form: rows of
// optional strings, with null as nullopt. The two text readers split their input, replace the null
// mark and then pass the chosen columns through canonicalReal(), so that 0.10 and 1e-1 compare
// equal. sqliteRows() takes nulls and types from SQLite itself and formats floats the same way,
// and sqliteColumns() is a query run through it. Column indexes beyond the end of a row are
// ignored.
void canonicalize(Rows& rows, const std::set<size_t>& realColumns) {
  for (Cells& row : rows)
    for (size_t i : realColumns)
      if (i < row.size() && row[i]) row[i] = canonicalReal(*row[i]);
}

class Database {
 public:
  explicit Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) fail(path);
  }
  ~Database() { sqlite3_close(db_); }
  sqlite3* get() const { return db_; }
  [[noreturn]] void fail(const std::string& what) const {
    // SQLite leaves the handle null only when it could not allocate one, hence the fixed text for
    // that case.
    throw std::runtime_error(what + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

// Returns all records, the header included. Whether a field was quoted is not kept, so a quoted
// null mark later counts as null too.
std::vector<std::vector<std::string>> parseCsv(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  size_t i = 0;
  bool fieldStarted = false;
  while (i < text.size()) {
    const char c = text[i];
    // A quote opens a quoted field only at the field's start; in ab"c it is an ordinary character.
    if (c == '"' && field.empty() && !fieldStarted) {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          // A doubled quote stands for one: "a""b" gives a"b. Commas and line ends inside the
          // quotes are copied as they are.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      fieldStarted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      fieldStarted = false;
      ++i;
    } else if (c == '\r' || c == '\n') {
      // CR LF counts as one line end, and a lone CR or LF also ends the record.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      record.push_back(std::move(field));
      field.clear();
      fieldStarted = false;
      records.push_back(std::move(record));
      record.clear();
    } else {
      field += c;
      fieldStarted = true;
      ++i;
    }
  }
  // Picks up a last record without a line end: "a," gives the fields "a" and "". After a closing
  // line end both conditions are false and no empty record is added.
  if (fieldStarted || !record.empty()) {
    record.push_back(std::move(field));
    records.push_back(std::move(record));
  }
  return records;
}

std::string canonicalReal(const std::string& text) {
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  // The whole text must be a number. Otherwise the result is a message that equals no number, so
  // the bad value shows up in the failed comparison.
  if (end == text.c_str() || *end != '\0') return "not a number: " + text;
  char out[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double, and
  // 64 characters are ample for it.
  return std::string(out, std::to_chars(out, out + sizeof out, d).ptr);
}

Rows rowsFromCsv(std::string_view text, const std::string& nullText,
                 const std::set<size_t>& realColumns) {
  Rows rows;
  auto records = parseCsv(text);
  // Starts at 1 to pass over the header record.
  for (size_t r = 1; r < records.size(); ++r) {
    Cells cells;
    for (std::string& f : records[r])
      cells.push_back(f == nullText ? std::nullopt : std::optional(std::move(f)));
    rows.push_back(std::move(cells));
  }
  canonicalize(rows, realColumns);
  return rows;
}

Rows rowsFromSeparated(std::string_view text, char fieldSeparator, char recordSeparator,
                       const std::string& nullText, const std::set<size_t>& realColumns) {
  Rows rows;
  // Without this, the separator after the last record would produce one more row holding a single
  // empty cell.
  while (!text.empty() && (text.back() == '\n' || text.back() == recordSeparator))
    text.remove_suffix(1);
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t end = text.find(recordSeparator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view record = text.substr(start, end - start);
    Cells cells;
    size_t f = 0;
    // The loop ends only after a field with no separator behind it, so a record "a" followed by a
    // separator gives two cells, the second empty.
    for (;;) {
      size_t next = record.find(fieldSeparator, f);
      std::string field(
          record.substr(f, next == std::string_view::npos ? std::string_view::npos : next - f));
      cells.push_back(field == nullText ? std::nullopt : std::optional(field));
      if (next == std::string_view::npos) break;
      f = next + 1;
    }
    rows.push_back(std::move(cells));
    start = end + 1;
  }
  canonicalize(rows, realColumns);
  return rows;
}

Rows sqliteRows(const std::string& path, const std::string& sql) {
  Database db(path);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) db.fail(sql);
  Rows rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    Cells cells;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL: cells.emplace_back(std::nullopt); break;
        case SQLITE_INTEGER:
          cells.emplace_back(std::to_string(sqlite3_column_int64(stmt, i)));
          break;
        case SQLITE_FLOAT: {
          char out[64];
          cells.emplace_back(std::string(
              out, std::to_chars(out, out + sizeof out, sqlite3_column_double(stmt, i)).ptr));
          break;
        }
        default:
          // The length comes from SQLite, so zero bytes inside a value do not cut it short.
          cells.emplace_back(
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                          static_cast<size_t>(sqlite3_column_bytes(stmt, i))));
      }
    }
    rows.push_back(std::move(cells));
  }
  // Finalized before fail() can throw, because sqlite3_close refuses to close a connection that
  // still has an open statement.
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) db.fail(sql);
  return rows;
}

std::vector<std::pair<std::string, std::string>> sqliteColumns(const std::string& path,
                                                               const std::string& table) {
  std::string quoted = "\"";
  // Quotes in the name are doubled, so a"b becomes "a""b" and stays one identifier.
  for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += '"';
  std::vector<std::pair<std::string, std::string>> columns;
  // In each table_info row, cell 1 is the column's name and cell 2 its declared type. An unknown
  // table gives no rows and so an empty list.
  for (const Cells& row : sqliteRows(path, "PRAGMA table_info(" + quoted + ")"))
    columns.emplace_back(row.at(1).value_or(""), row.at(2).value_or(""));
  return columns;
}

}  // namespace zuved::test
