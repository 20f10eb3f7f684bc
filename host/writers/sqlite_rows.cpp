// sqlite_rows.cpp - rows in the compact form the SQLite file writer binds its statements from.
#include "sqlite_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sql_table.h"
#include "sql_values.h"
#include "zuved/dates.h"

namespace zuved::writers {

using table::databaseReal;

namespace {

// A row: its length (the bytes after these 4), then per value a tag and
// what the tag says.
// text: length (4), bytes; a wide integer: its 8 bytes.
enum Tag : char { kNull = 0, kInteger = 1, kReal = 2, kText = 3, kWideInteger = 4 };

// The type of the argument at each call is part of the format: a Tag takes one byte since its
// underlying type is char, an int32_t four. The bytes are copied because a value that follows a
// one-byte tag is seldom aligned for its type.
template <class T>
void put(char*& at, T value) {
  std::memcpy(at, &value, sizeof value);
  at += sizeof value;
}

// T must be as wide as what put() wrote there, or every later read of the row starts at the wrong
// byte.
template <class T>
T take(const char*& at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
  return value;
}

// Copies `text` to `to`, which has room for 8 bytes more, whole words where
// it can; returns whether every byte is below 128.
bool copyTestingAscii(std::string_view text, char* to) {
  const char* p = text.data();
  const size_t n = text.size();
  // Gathers every byte by OR, so a top bit set anywhere in the text is still set at the end.
  uint64_t bits = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    bits |= word;
    std::memcpy(to + i, &word, 8);
  }
  // With 13 bytes the loop copies 0 to 7 and this word 5 to 12, writing 5 to 7 twice with the same
  // values. Below 8 bytes such a word would start before the text, so those go byte by byte.
  if (i < n && n >= 8) {
    // The last word overlaps the one before it.
    uint64_t word;
    std::memcpy(&word, p + n - 8, 8);
    bits |= word;
    std::memcpy(to + n - 8, &word, 8);
  } else {
    for (; i < n; ++i) {
      to[i] = p[i];
      bits |= static_cast<unsigned char>(p[i]);
    }
  }
  return (bits & 0x8080808080808080ULL) == 0;
}

}  // namespace

// `bytes` must not lie in this store: room() may free the buffer they point into.
void ByteStore::append(std::string_view bytes) {
  std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
  used_ += bytes.size();
}

// Doubling keeps the copying small over many appends; the other bound serves a request larger than
// that. From empty, room(4) gives 12 bytes; with 4 used, room(9) then gives max(24, 21) = 24.
// Pointers from earlier room() calls end here.
void ByteStore::grow(size_t more) {
  const size_t capacity = std::max(2 * capacity_, used_ + more);
  std::unique_ptr<char[]> bigger(new char[capacity]);
  if (used_ > 0) std::memcpy(bigger.get(), bytes_.get(), used_);
  bytes_ = std::move(bigger);
  capacity_ = capacity;
}

void SqliteRowEncoder::encode(const zuved::Row& row, ByteStore& out) {
  // An offset, not a pointer, since the buffer may move while the values are written.
  const size_t start = out.size();
  out.room(4);
  out.commit(4);  // the length, written at the end
  for (size_t i = 0; i < columns_.size(); ++i) {
    const zuved::Value& v = row.values[columns_[i].sourceIndex];
    // A tag and the widest fixed value. Nothing is committed yet, so the string cases, which ask
    // for room of their own, start at this same position.
    char* at = out.room(1 + 8);
    char* const from = at;
    switch (v.type) {
      case zuved::Value::Type::Null: put(at, kNull); break;
      case zuved::Value::Type::Int32:
        put(at, kInteger);
        put(at, v.i32);
        break;
      case zuved::Value::Type::Int64:
        put(at, kWideInteger);
        put(at, v.i64);
        break;
      case zuved::Value::Type::Float4:
      case zuved::Value::Type::Float8: {
        const double d = databaseReal(v);
        if (std::isnan(d)) {  // SQLite holds no NaN
          counts_.count(sqlCountSlot(i, SqlCount::NotANumber));
          put(at, kNull);
        } else {
          put(at, kReal);
          put(at, d);
        }
        break;
      }
      case zuved::Value::Type::String: {
        const zuved::ColumnRole role = columns_[i].source->role;
        // Dates and times do not go on to text(): an invalid one is written as a NULL, which
        // counts as written too.
        if ((role == zuved::ColumnRole::Date || role == zuved::ColumnRole::Time) &&
            dateOrTime(v, role, i, out))
          continue;
        text(v.text, out);
        continue;
      }
    }
    out.commit(static_cast<size_t>(at - from));
  }
  // An Int32 and a Null take 5 + 1 bytes: the store has grown by 10, and the length is 6.
  const uint32_t length = static_cast<uint32_t>(out.size() - start - 4);
  std::memcpy(const_cast<char*>(out.data()) + start, &length, 4);
}

void SqliteRowEncoder::text(std::string_view stored, ByteStore& out) {
  char* at = out.room(1 + 4 + stored.size());
  put(at, kText);
  // Copied past the gap for the length before it is known whether the bytes can stay, so that one
  // pass both copies and tests.
  const bool ascii = copyTestingAscii(stored, at + 4);
  if (codePage_.isRaw() || (codePage_.keepsAscii() && ascii)) {
    put(at, static_cast<uint32_t>(stored.size()));
    out.commit(1 + 4 + stored.size());
    return;
  }
  // The copy made above was not committed, so the converted text overwrites it. Its length may
  // differ, and append() may move the buffer, so the length is put first and `at` is not used
  // afterwards.
  converted_.clear();
  codePage_.append(stored, converted_);
  put(at, static_cast<uint32_t>(converted_.size()));
  out.commit(1 + 4);
  out.append(converted_);
}

// A date as its ISO text, a time as hh:mm:ss, from their parts; one that is
// neither a NULL, counted. True when written.
bool SqliteRowEncoder::dateOrTime(const zuved::Value& v, zuved::ColumnRole role, size_t column,
                                  ByteStore& out) {
  const bool date = role == zuved::ColumnRole::Date;
  char* at = out.room(1 + 4 + zuved::kIsoDateLength);
  // Zero seconds is a valid time; only a negative count is not.
  if (date ? !v.date.valid() : v.seconds < 0) {
    counts_.count(sqlCountSlot(column, date ? SqlCount::NotADate : SqlCount::NotATime));
    put(at, kNull);
    out.commit(1);
    return true;
  }
  // Held as uint32_t so that put() writes the four bytes bindEncodedRows() takes.
  const uint32_t length = date ? zuved::kIsoDateLength : zuved::kTimeLength;
  put(at, kText);
  put(at, length);
  if (date) {
    zuved::writeIsoDate(v.date, at);
  } else {
    zuved::writeTime(v.seconds, at);
  }
  out.commit(1 + 4 + length);
  return true;
}

// Steps from length to length without reading a value: rows of 6 and 10 bytes give 4 + 6 + 4 + 10
// = 24.
size_t encodedRowsLength(std::string_view encoded, size_t rows) noexcept {
  const char* at = encoded.data();
  for (size_t r = 0; r < rows; ++r) {
    const uint32_t length = take<uint32_t>(at);
    at += length;
  }
  return static_cast<size_t>(at - encoded.data());
}

const char* bindEncodedRows(sqlite3_stmt* statement, const char* encoded, size_t rows,
                            size_t columns) noexcept {
  const char* at = encoded;
  // Parameters count from 1 and run on across rows: with 3 columns, the second row starts at 4.
  int param = 1;
  for (size_t r = 0; r < rows; ++r) {
    at += 4;  // the row's length
    for (size_t c = 0; c < columns; ++c, ++param) {
      int rc = SQLITE_OK;
      switch (take<char>(at)) {
        case kInteger: rc = sqlite3_bind_int(statement, param, take<int32_t>(at)); break;
        case kWideInteger: rc = sqlite3_bind_int64(statement, param, take<int64_t>(at)); break;
        case kReal: rc = sqlite3_bind_double(statement, param, take<double>(at)); break;
        case kText: {
          const uint32_t length = take<uint32_t>(at);
          rc = sqlite3_bind_text(statement, param, at, static_cast<int>(length), SQLITE_STATIC);
          at += length;
          break;
        }
        // A NULL has no bytes after its tag. It must still be bound, since a statement keeps its
        // earlier bindings when it is reset.
        default: rc = sqlite3_bind_null(statement, param); break;
      }
      if (rc != SQLITE_OK) return nullptr;
    }
  }
  return at;
}

}  // namespace zuved::writers
