// One cursor's read of a zuved table: its own document, started where the
// query's rowid bounds begin (the position words, not a scan), and read one
// record per step, so that a query that stops stops the read.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "iso_date.h"
#include "table_source.h"

namespace zuved::sqlite {

// The rowids a query asks for, as offsets in the data file.
struct RowidBounds {
  std::optional<int64_t> equal;
  std::optional<int64_t> lowest;   // rowid >= lowest
  std::optional<int64_t> highest;  // rowid <= highest
};

// A read that fell short (a damaged record, a cut data file): its message
// is the one `zuved export` gives.
class ShortRead : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One value as the SQLite output stores it.
struct Cell {
  enum class Kind : uint8_t { Null, Integer, Real, Text };
  Kind kind = Kind::Null;
  int64_t integer = 0;
  double real = 0;
  std::string text;  // UTF-8 through the table's code page (raw: as stored)
};

class RecordReader {
 public:
  // `usedColumns`: bit i for column i (bit 63 for every column from 63 on),
  // as SQLite's colUsed; only those cells are filled.
  RecordReader(const TableSource& source, uint64_t usedColumns);

  // Starts a read of the records within `bounds` and steps to the first.
  void start(const RowidBounds& bounds);
  // Steps to the next record; false once there is none. Throws ShortRead.
  bool next();
  bool atEnd() const noexcept { return end_; }

  // The record in hand: its offset in the data file, and its cells.
  int64_t offset() const noexcept { return offset_; }
  const Cell& cell(size_t column) const noexcept { return cells_[column]; }

 private:
  class Capture;
  bool used(size_t column) const noexcept;
  void take(const Row& row);
  bool finish(const ReadResult& result, bool delivered);

  const TableSource& source_;
  uint64_t usedColumns_;
  Document doc_;
  std::optional<table::IsoDateRewriter> dates_;
  std::vector<Cell> cells_;
  RowidBounds bounds_;
  bool end_ = true;
  bool single_ = false;  // rowid = N: one record at most
  int64_t offset_ = -1;
  uint64_t taken_ = 0;  // rows the query took, for the message
};

}  // namespace zuved::sqlite
