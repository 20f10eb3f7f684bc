// Rows as the SQLite file writer gathers them for its inserting thread: the
// values of each row in a compact form of their own (texts already in
// UTF-8, dates and times as their ISO text, floats as the value the
// database keeps), which a statement's parameters are bound from. The form
// is made on whichever thread reads the row, so that rows read on several
// threads reach the inserting thread as bytes appended in order.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "value_counts.h"
#include "writer.h"
#include "zuved/code_page.h"
#include "zuved/value.h"

namespace zuved::writers {

// Bytes in a buffer of our own that takes whole-word copies.
class ByteStore {
 public:
  const char* data() const noexcept { return bytes_.get(); }
  size_t size() const noexcept { return used_; }
  void clear() noexcept { used_ = 0; }
  // Room for `size` bytes and 8 more; commit() takes what was written.
  char* room(size_t size) {
    if (size + 8 > capacity_ - used_) grow(size + 8);
    return bytes_.get() + used_;
  }
  void commit(size_t size) noexcept { used_ += size; }
  void append(std::string_view bytes);

 private:
  void grow(size_t more);
  std::unique_ptr<char[]> bytes_;
  size_t used_ = 0;
  size_t capacity_ = 0;
};

// Writes rows of a table in the compact form.
class SqliteRowEncoder {
 public:
  // `counts` takes the values that go in as NULL (sql_values.h slots).
  SqliteRowEncoder(const std::vector<table::OutputColumn>& columns, const CodePage& codePage,
                   ValueCounts& counts)
      : columns_(columns), codePage_(codePage), counts_(counts) {}

  // Appends the row to `out`.
  void encode(const zuved::Row& row, ByteStore& out);

 private:
  void text(std::string_view stored, ByteStore& out);
  bool dateOrTime(const zuved::Value& v, zuved::ColumnRole role, size_t column, ByteStore& out);

  const std::vector<table::OutputColumn>& columns_;
  const CodePage& codePage_;
  ValueCounts& counts_;
  std::string converted_;  // a text through the code page
};

// The bytes of the first `rows` rows of `encoded`, which holds that many.
size_t encodedRowsLength(std::string_view encoded, size_t rows) noexcept;

// Binds `rows` encoded rows of `columns` values from `encoded` to the
// parameters of `statement` from the first on; texts are bound in place
// (SQLITE_STATIC), so `encoded` must outlive the statement's run. Returns
// the position just past them, or null when SQLite refused a value.
const char* bindEncodedRows(sqlite3_stmt* statement, const char* encoded, size_t rows,
                            size_t columns) noexcept;

}  // namespace zuved::writers
