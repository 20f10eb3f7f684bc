#include "exact_number_cells.h"

#include <string_view>

#include "number_text.h"
#include "zuved/ascii_case.h"

namespace zuved::writers {

using table::formatShortest;
using table::kNumberTextRoom;

namespace {

constexpr std::string_view kCellStart = "<c ";

}  // namespace

ExactNumberCells::ExactNumberCells(lxw_worksheet* sheet) {
  // In constant-memory mode the worksheet writes its rows to
  // optimize_tmpfile, which is then also its current file; anything else is
  // a layout this stream does not know.
  if (sheet == nullptr || !sheet->optimize || sheet->optimize_tmpfile == nullptr ||
      sheet->file != sheet->optimize_tmpfile)
    return;
  FILE* filtered = fopencookie(this, "w+",
                               {&ExactNumberCells::read, &ExactNumberCells::write,
                                &ExactNumberCells::seek, &ExactNumberCells::close});
  if (filtered == nullptr) return;
  filtered_ = filtered;
  rows_ = sheet->optimize_tmpfile;
  sheet->optimize_tmpfile = filtered;
  sheet->file = filtered;
  intact_ = true;
}

ExactNumberCells::~ExactNumberCells() {
  if (rows_ != nullptr) std::fclose(filtered_);
}

// Passes everything outside a cell on at once and holds each cell (from
// "<c " to its end) until it is whole.
void ExactNumberCells::take(char byte) {
  if (held_.empty() && byte != '<') {
    out_ += byte;
    return;
  }
  held_ += byte;
  if (!inCell_) {
    if (held_.size() <= kCellStart.size() && kCellStart.compare(0, held_.size(), held_) == 0) {
      inCell_ = held_.size() == kCellStart.size();
      return;
    }
    // Not a cell ("<row", "</row>"): on, unless it is a new '<'.
    const bool again = byte == '<';
    out_.append(held_, 0, held_.size() - (again ? 1 : 0));
    held_.assign(again ? "<" : "");
    return;
  }
  if (byte != '>') return;
  const size_t n = held_.size();
  const bool empty = held_.find('>') == n - 1 && n >= 2 && held_[n - 2] == '/';
  if (empty || held_.ends_with("</c>")) endCell();
}

// A whole cell: a number cell has no type and a value right after its tag.
void ExactNumberCells::endCell() {
  const size_t tagEnd = held_.find('>');
  const std::string_view tag(held_.data(), tagEnd + 1);
  const size_t textStart = tagEnd + 4;
  if (intact_ && tag.find(" t=\"") == std::string_view::npos &&
      held_.compare(tagEnd + 1, 3, "<v>") == 0) {
    const size_t textEnd = held_.find("</v>", textStart);
    if (pending_.empty() || textEnd == std::string::npos) {
      intact_ = false;
    } else {
      const double value = pending_.front();
      pending_.pop_front();
      char libraryText[64];
      std::snprintf(libraryText, sizeof libraryText, "%.16g", value);
      const std::string written = held_.substr(textStart, textEnd - textStart);
      if (!sameIgnoringAsciiCase(written, libraryText)) {
        intact_ = false;
      } else {
        char exact[kNumberTextRoom];
        const size_t length = formatShortest(value, exact);
        held_.replace(textStart, textEnd - textStart, exact, length);
      }
    }
  }
  out_ += held_;
  held_.clear();
  inCell_ = false;
}

bool ExactNumberCells::flushHeld() {
  out_ += held_;
  held_.clear();
  inCell_ = false;
  if (!out_.empty() && std::fwrite(out_.data(), 1, out_.size(), rows_) != out_.size())
    failed_ = true;
  out_.clear();
  return !failed_;
}

ssize_t ExactNumberCells::write(void* self, const char* bytes, size_t size) {
  auto* me = static_cast<ExactNumberCells*>(self);
  for (size_t i = 0; i < size; ++i) me->take(bytes[i]);
  if (!me->out_.empty() &&
      std::fwrite(me->out_.data(), 1, me->out_.size(), me->rows_) != me->out_.size())
    me->failed_ = true;
  me->out_.clear();
  return me->failed_ ? 0 : static_cast<ssize_t>(size);
}

// The library reads the rows back when it assembles the worksheet: by then
// every cell is whole.
ssize_t ExactNumberCells::read(void* self, char* bytes, size_t size) {
  auto* me = static_cast<ExactNumberCells*>(self);
  if (!me->flushHeld()) return -1;
  const size_t got = std::fread(bytes, 1, size, me->rows_);
  return std::ferror(me->rows_) ? -1 : static_cast<ssize_t>(got);
}

int ExactNumberCells::seek(void* self, off64_t* offset, int whence) {
  auto* me = static_cast<ExactNumberCells*>(self);
  if (!me->flushHeld() || std::fflush(me->rows_) != 0 || fseeko64(me->rows_, *offset, whence) != 0)
    return -1;
  *offset = ftello64(me->rows_);
  return *offset < 0 ? -1 : 0;
}

int ExactNumberCells::close(void* self) {
  auto* me = static_cast<ExactNumberCells*>(self);
  const bool flushed = me->flushHeld();
  const int closed = std::fclose(me->rows_);
  me->rows_ = nullptr;
  return flushed && closed == 0 ? 0 : -1;
}

}  // namespace zuved::writers
