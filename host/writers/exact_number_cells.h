// Number cells that read back to the very double they were given.
// libxlsxwriter prints a number cell's value with 16 significant digits, so
// 0.30000000000000004 would read back as 0.3. In its constant-memory mode a
// worksheet's rows go to a file of the worksheet's own as they are complete;
// this puts a stream between the worksheet and that file which replaces the
// text of each number cell with the shortest text that reads back to the
// double, taken from a queue the writer fills in the order it writes the
// cells.
//
// The stream checks that every text it replaces is the 16-digit text of the
// value it expects; should the library ever lay its cells out otherwise, it
// stops replacing and says so (`intact()`), and the cells keep the library's
// own text.
#pragma once

#include <xlsxwriter.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

namespace zuved::writers {

class ExactNumberCells {
 public:
  // Stands between `sheet` and its row file. The object must outlive the
  // workbook's closing or freeing, which close the stream.
  explicit ExactNumberCells(lxw_worksheet* sheet);
  // Closes the stream if the library has not: freeing an unfinished
  // workbook leaves the row file open.
  ~ExactNumberCells();
  ExactNumberCells(const ExactNumberCells&) = delete;
  ExactNumberCells& operator=(const ExactNumberCells&) = delete;

  // The value of the next number cell written to the sheet.
  void expect(double value) {
    if (intact_) pending_.push_back(value);
  }
  // False when a cell did not match what was expected, or the sheet keeps
  // no row file of its own: its numbers then carry 16 digits.
  bool intact() const noexcept { return intact_; }

 private:
  static ssize_t write(void* self, const char* bytes, size_t size);
  static ssize_t read(void* self, char* bytes, size_t size);
  static int seek(void* self, off64_t* offset, int whence);
  static int close(void* self);

  void take(char byte);
  void endCell();
  bool flushHeld();

  FILE* filtered_ = nullptr;  // what the library writes to
  FILE* rows_ = nullptr;      // the library's own row file, until closed
  std::deque<double> pending_;
  std::string held_;  // a cell (or what may start one) not yet passed on
  std::string out_;   // what goes on to the row file
  bool inCell_ = false;
  bool intact_ = false;
  bool failed_ = false;  // the row file refused a write
};

}  // namespace zuved::writers
