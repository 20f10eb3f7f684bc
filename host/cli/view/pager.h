// Where the viewer stands: the record under the cursor, the first record
// on screen, the column under the cursor and the columns shown beside the
// fixed first one. Knows nothing of the terminal.
#pragma once

#include <cstdint>
#include <vector>

#include "record_store.h"

namespace zuved::cli::view {

class Pager {
 public:
  // `widths`: the columns' widths on screen, in column order.
  Pager(RecordStore& store, std::vector<size_t> widths);

  // The lines there are so far: the records counted, and, once met, the
  // line that tells why reading fell short (the export's message).
  uint64_t lineCount() const;
  bool isShortfallLine(uint64_t line) const;

  // A screen of `rows` record lines, `columns` wide.
  void resize(int rows, int columns);
  int rows() const { return rows_; }

  uint64_t top() const { return top_; }
  uint64_t cursor() const { return cursor_; }
  size_t column() const { return column_; }

  // Moves the cursor; each returns false when `progress` interrupted a read
  // (the cursor then stands as far as was counted).
  bool moveBy(int64_t delta, const ReadProgress& progress = {});
  bool pageDown(const ReadProgress& progress = {});
  bool pageUp();
  void home();
  bool end(const ReadProgress& progress = {});
  // Record `n` (0-based), shown at the top of the screen if it was not on
  // it; past the last record, the last one.
  bool goTo(uint64_t n, const ReadProgress& progress = {});
  // Scrolls the lines by `delta` (the mouse wheel), cursor kept on screen.
  bool scrollBy(int64_t delta, const ReadProgress& progress = {});

  void columnBy(int delta);
  // The columns on screen, left to right: the first column, then the
  // scrolled ones from the first shown, as many as fit (at least one).
  std::vector<size_t> visibleColumns() const;

 private:
  bool place(uint64_t n, bool toTop, const ReadProgress& progress);
  void keepColumnVisible();

  RecordStore& store_;
  std::vector<size_t> widths_;
  int rows_ = 1;
  int screenColumns_ = 80;
  uint64_t top_ = 0;
  uint64_t cursor_ = 0;
  size_t column_ = 0;
  size_t firstScrolled_ = 1;  // the first column shown after column 0
};

// Columns are separated by one column of "│".
inline constexpr size_t kColumnGap = 1;

}  // namespace zuved::cli::view
