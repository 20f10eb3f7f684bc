// The cursor, the first line on screen and the sideways scroll, moved by the keys.
#include "pager.h"

#include <algorithm>

namespace zuved::cli::view {

Pager::Pager(RecordStore& store, std::vector<size_t> widths)
    : store_(store), widths_(std::move(widths)) {}

uint64_t Pager::lineCount() const { return store_.counted() + (store_.shortfall() ? 1 : 0); }

bool Pager::isShortfallLine(uint64_t line) const {
  return store_.shortfall().has_value() && line == store_.counted();
}

void Pager::resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  screenColumns_ = std::max(columns, 1);
  // A screen that shrinks keeps the cursor on its last row: with top 0 and cursor 30, 20 rows give
  // top 11.
  if (cursor_ >= top_ + static_cast<uint64_t>(rows_))
    top_ = cursor_ - static_cast<uint64_t>(rows_) + 1;
  keepColumnVisible();
}

// Shared by moveBy, end and goTo. The sum saturates because end passes UINT64_MAX, which would
// otherwise wrap to a small count; the store takes that value as a request to read everything.
bool Pager::place(uint64_t n, bool toTop, const ReadProgress& progress) {
  // Counting one page past the cursor lets the page be filled below it.
  const uint64_t want =
      n > UINT64_MAX - static_cast<uint64_t>(rows_) ? UINT64_MAX : n + static_cast<uint64_t>(rows_);
  const bool whole = store_.ensure(want, progress);
  const uint64_t lines = lineCount();
  // Clamped only after the read, when lineCount is up to date; after an interrupted read this is
  // the last line counted so far.
  cursor_ = lines == 0 ? 0 : std::min(n, lines - 1);
  const auto rows = static_cast<uint64_t>(rows_);
  if (cursor_ < top_ || cursor_ >= top_ + rows)
    top_ = toTop ? cursor_ : (cursor_ >= rows ? cursor_ - rows + 1 : 0);
  // No empty space below the last line where lines could have been shown.
  if (store_.complete() && lines > rows && top_ > lines - rows) top_ = lines - rows;
  if (cursor_ < top_) top_ = cursor_;
  return whole;
}

bool Pager::moveBy(int64_t delta, const ReadProgress& progress) {
  if (delta < 0) {
    const auto back = static_cast<uint64_t>(-delta);
    return place(cursor_ > back ? cursor_ - back : 0, false, progress);
  }
  return place(cursor_ + static_cast<uint64_t>(delta), false, progress);
}

// Keeps the cursor on its screen row. With 100 lines, 20 rows, top 70 and cursor 75, the top stops
// at 80 and the cursor goes to 85; the next call finds no page below and moves the cursor to 99.
bool Pager::pageDown(const ReadProgress& progress) {
  const auto rows = static_cast<uint64_t>(rows_);
  const uint64_t cursorOffset = cursor_ - top_;
  const bool whole = store_.ensure(top_ + 2 * rows, progress);
  const uint64_t lines = lineCount();
  if (top_ + rows < lines) {
    top_ += rows;
    if (store_.complete() && lines > rows && top_ > lines - rows) top_ = lines - rows;
    cursor_ = std::min(top_ + cursorOffset, lines - 1);
  } else if (lines > 0) {
    cursor_ = lines - 1;
  }
  return whole;
}

// Needs no read, since the lines above were counted already. From top 5 and cursor 8 with 20 rows
// it gives top 0 and cursor 3; one more call puts the cursor on 0.
bool Pager::pageUp() {
  const auto rows = static_cast<uint64_t>(rows_);
  const uint64_t cursorOffset = cursor_ - top_;
  if (top_ == 0) {
    cursor_ = 0;
    return true;
  }
  top_ = top_ > rows ? top_ - rows : 0;
  cursor_ = top_ + cursorOffset;
  return true;
}

void Pager::home() {
  top_ = 0;
  cursor_ = 0;
}

bool Pager::end(const ReadProgress& progress) { return place(UINT64_MAX, false, progress); }

bool Pager::goTo(uint64_t n, const ReadProgress& progress) { return place(n, true, progress); }

bool Pager::scrollBy(int64_t delta, const ReadProgress& progress) {
  const auto rows = static_cast<uint64_t>(rows_);
  if (delta < 0) {
    const auto back = static_cast<uint64_t>(-delta);
    top_ = top_ > back ? top_ - back : 0;
    // The cursor keeps its line until scrolling would push it off the screen, then sticks to the
    // edge row.
    if (cursor_ >= top_ + rows) cursor_ = top_ + rows - 1;
    return true;
  }
  const bool whole = store_.ensure(top_ + static_cast<uint64_t>(delta) + 2 * rows, progress);
  const uint64_t lines = lineCount();
  const uint64_t maxTop = lines > rows ? lines - rows : 0;
  top_ = std::min(top_ + static_cast<uint64_t>(delta), maxTop);
  if (cursor_ < top_) cursor_ = top_;
  return whole;
}

void Pager::columnBy(int delta) {
  if (widths_.empty()) return;
  const auto last = static_cast<int64_t>(widths_.size()) - 1;
  // Signed arithmetic lets a step left of column 0 clamp to 0 instead of wrapping.
  column_ =
      static_cast<size_t>(std::clamp(static_cast<int64_t>(column_) + delta, int64_t{0}, last));
  keepColumnVisible();
}

std::vector<size_t> Pager::visibleColumns() const {
  std::vector<size_t> shown;
  if (widths_.empty()) return shown;
  shown.push_back(0);
  size_t used = widths_[0];
  for (size_t c = firstScrolled_; c < widths_.size(); ++c) {
    // The size test lets one scrolled column in even when it is too wide. Widths 10, 20, 30, 40 on
    // 62 columns show 0, 1 and 2: 10 + 21 + 31 is exactly 62.
    if (used + kColumnGap + widths_[c] > static_cast<size_t>(screenColumns_) && shown.size() > 1)
      break;
    shown.push_back(c);
    used += kColumnGap + widths_[c];
  }
  return shown;
}

void Pager::keepColumnVisible() {
  if (widths_.size() < 2) return;
  // Column 0 is fixed on screen, so reaching it leaves the scroll as it was.
  if (column_ == 0) return;
  if (column_ < firstScrolled_) {
    firstScrolled_ = column_;
    return;
  }
  // Drops columns from the left until the cursor's column fits. This ends at the latest when
  // firstScrolled_ equals column_, because visibleColumns shows the first scrolled column whatever
  // its width.
  while (firstScrolled_ < column_) {
    const std::vector<size_t> shown = visibleColumns();
    if (std::find(shown.begin(), shown.end(), column_) != shown.end()) break;
    ++firstScrolled_;
  }
}

}  // namespace zuved::cli::view
