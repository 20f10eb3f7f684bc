// Workbooks (.xlsx), written with libxlsxwriter in its constant-memory mode:
// each row goes to a temporary file as soon as it is complete, so memory
// stays the same whatever the table's size. One sheet set per database: a
// table longer than a worksheet continues on further sheets, the header
// repeated. Numbers are number cells, dates and times date and time cells
// (the export command has already turned valid dates into YYYY-MM-DD), and
// everything else text cells, never formulas.
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "atomic_file.h"
#include "exact_number_cells.h"
#include "iso_date.h"
#include "library_messages.h"
#include "non_finite_counts.h"
#include "number_text.h"
#include "output_safety.h"
#include "workbook_text.h"
#include "writer.h"
#include "zuved/number_value.h"

namespace zuved::writers {

using output::AtomicFile;
using output::LibraryMessages;
using output::TemporaryDirectory;
using output::WriteError;
using table::formatInt64;
using table::formatNumberValue;
using table::kNumberTextRoom;
using table::OutputColumn;
using table::Table;

namespace {

static_assert(kWorksheetRows == LXW_ROW_MAX);

// Column widths in characters: the display width and a little room for the
// filter button, never wider than this.
constexpr double kMaxColumnWidth = 60;
constexpr double kColumnPadding = 2;

std::string plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

class XlsxWriter final : public Writer {
 public:
  XlsxWriter(const WriterOptions& options, const WriterTarget& target)
      : options_(options), finalPath_(target.path.string()), file_(finalPath_) {
    // A zip file is finished by going back to its members' headers: a pipe
    // would get a part of the book and then an error.
    if (::lseek(file_.fd(), 0, SEEK_CUR) < 0 && errno == ESPIPE)
      throw std::runtime_error("cannot write a workbook into a pipe (" + finalPath_ +
                               "); name a file");
    // The library's own temporary files go beside the output too, not into
    // a /tmp that may be small or held in memory; in a directory of their
    // own, since the library names them, so that an interrupt that falls
    // between its making one and removing it leaves nothing behind.
    libraryFiles_.emplace(finalPath_);
    std::string tmpdir = libraryFiles_->path();
    lxw_workbook_options wbOptions{};
    wbOptions.constant_memory = LXW_TRUE;
    wbOptions.tmpdir = tmpdir.data();
    wbOptions.use_zip64 = LXW_TRUE;  // a book of several million rows passes 4 GiB unpacked
    workbook_ = libraryMessages_.quietly(
        [&] { return workbook_new_opt(file_.temporaryPath().c_str(), &wbOptions); });
    if (workbook_ == nullptr) throw std::runtime_error("cannot create " + finalPath_);
    bold_ = workbook_add_format(workbook_);
    format_set_bold(bold_);
    dateFormat_ = workbook_add_format(workbook_);
    format_set_num_format(dateFormat_, "yyyy-mm-dd");
    timeFormat_ = workbook_add_format(workbook_);
    format_set_num_format(timeFormat_, "hh:mm:ss");
    rowsPerSheet_ = std::max<uint32_t>(2, std::min(options.sheetRows, kWorksheetRows));
  }

  ~XlsxWriter() override {
    // Not finished: nothing is written; file_ removes the temporary file.
    if (workbook_ != nullptr) lxw_workbook_free(workbook_);
  }

  void begin(const Table& table) override {
    if (sheet_ != nullptr) endSheet();
    if (table.columns.size() > LXW_COL_MAX)
      throw std::runtime_error("a worksheet holds at most " + std::to_string(LXW_COL_MAX) +
                               " columns; choose fewer with --columns");
    table_ = &table;
    sheetColumns_ = table.columns.size();
    sheetNames_.clear();
    invalidTimes_ = cutTexts_ = wideIntegers_ = 0;
    nonFinite_.clear();
    numberFormats_.clear();
    for (const OutputColumn& c : table.columns) {
      const zuved::Column& s = *c.source;
      numberFormats_.push_back(s.isFloat() ? decimalsFormat(s.decimals()) : nullptr);
    }
    part_ = 1;
    startSheet();
  }

  void row(const zuved::Row& row) override {
    if (nextRow_ == rowsPerSheet_) {
      endSheet();
      ++part_;
      startSheet();
    }
    const auto& columns = table_->columns;
    for (size_t i = 0; i < columns.size(); ++i) {
      const zuved::Value& v = row.values[columns[i].sourceIndex];
      const auto col = static_cast<lxw_col_t>(i);
      switch (v.type) {
        case zuved::Value::Type::Null: break;
        case zuved::Value::Type::Int32: number(col, v.i32, nullptr); break;
        case zuved::Value::Type::Int64: wideInteger(col, v.i64); break;
        case zuved::Value::Type::Float4:
        case zuved::Value::Type::Float8: {
          const double d = v.type == zuved::Value::Type::Float4 ? zuved::floatValue(v.f32) : v.f64;
          if (!countNonFinite(nonFinite_, i, d)) {
            number(col, d, numberFormats_[i]);
          } else {
            // A workbook has no cell for these: the text the other formats show.
            char buf[kNumberTextRoom];
            const size_t n = formatNumberValue(v, *columns[i].source, options_.text, buf);
            text(col, std::string_view(buf, n));
          }
          break;
        }
        case zuved::Value::Type::String: stringValue(col, v, columns[i].source->role); break;
      }
    }
    ++nextRow_;
  }

  void finish() override {
    if (sheet_ != nullptr) endSheet();
    lxw_workbook* workbook = workbook_;
    workbook_ = nullptr;  // closing frees it, whatever the outcome
    errno = 0;
    const lxw_error err = libraryMessages_.quietly([&] { return workbook_close(workbook); });
    if (err != LXW_NO_ERROR) {
      const std::string cause = systemCause();
      throw WriteError("cannot write " + finalPath_ + ": " +
                       (cause.empty() ? std::string(lxw_strerror(err)) : cause.substr(2)));
    }
    file_.commit();
  }

  std::string summaryNote() const override {
    std::string note = sheetNames_.size() == 1
                           ? "; sheet \""
                           : "; " + std::to_string(sheetNames_.size()) + " sheets: \"";
    for (size_t k = 0; k < sheetNames_.size(); ++k)
      note += (k > 0 ? "\", \"" : "") + sheetNames_[k];
    return note + "\"";
  }

  std::vector<std::string> warnings() const override {
    std::vector<std::string> out;
    if (invalidTimes_ > 0)
      out.push_back(plural(invalidTimes_, "time was", "times were") +
                    " not a time of day and stayed as delivered");
    if (table_ != nullptr)
      for (std::string& line : nonFiniteWarnings(
               nonFinite_, table_->columns, "written as text (a workbook has no such numbers)"))
        out.push_back(std::move(line));
    for (const auto& sheet : exactNumbers_)
      if (!sheet->intact()) {
        out.push_back("numbers went in with 16 significant digits, not at full precision");
        break;
      }
    if (wideIntegers_ > 0)
      out.push_back(plural(wideIntegers_, "integer", "integers") +
                    " beyond 2^53 written as text (a workbook's number is exact only up to 2^53)");
    if (cutTexts_ > 0)
      out.push_back(plural(cutTexts_, "text was", "texts were") + " longer than the " +
                    std::to_string(kCellTextMaxChars) + " characters of a cell and were cut");
    return out;
  }

 private:
  LibraryMessages libraryMessages_;  // opened before any call into the library

  lxw_format* decimalsFormat(int decimals) {
    decimals = std::clamp(decimals, 0, 30);
    auto [it, added] = floatFormats_.try_emplace(decimals, nullptr);
    if (added) {
      it->second = workbook_add_format(workbook_);
      const std::string pattern = decimals == 0 ? "0" : "0." + std::string(decimals, '0');
      format_set_num_format(it->second, pattern.c_str());
    }
    return it->second;
  }

  void startSheet() {
    const std::string name =
        part_ == 1 ? names_.add(table_->name, 1) : names_.add(sheetNames_.front(), part_);
    errno = 0;
    sheet_ =
        libraryMessages_.quietly([&] { return workbook_add_worksheet(workbook_, name.c_str()); });
    if (sheet_ == nullptr)
      throw std::runtime_error("cannot add the sheet \"" + name + "\" to " + finalPath_ +
                               systemCause());
    exactNumbers_.push_back(std::make_unique<ExactNumberCells>(sheet_));
    sheetNames_.push_back(name);
    const auto& columns = table_->columns;
    for (size_t i = 0; i < columns.size(); ++i) {
      const auto col = static_cast<lxw_col_t>(i);
      const size_t shown =
          std::max<size_t>({columns[i].source->width, utf8Length(columns[i].name),
                            datedOrTimed(columns[i].source->role) ? zuved::kIsoDateLength : 0});
      const double width = std::min(kMaxColumnWidth, static_cast<double>(shown) + kColumnPadding);
      check(worksheet_set_column(sheet_, col, col, width, nullptr));
    }
    nextRow_ = 0;
    for (size_t i = 0; i < columns.size(); ++i)
      text(static_cast<lxw_col_t>(i), columns[i].name, bold_);
    nextRow_ = 1;
    worksheet_freeze_panes(sheet_, 1, 0);
  }

  void endSheet() {
    // The table may be gone by now: finish() ends the last sheet after the
    // export of its database has ended.
    const size_t columns = sheetColumns_;
    if (columns > 0)
      check(worksheet_autofilter(sheet_, 0, 0, nextRow_ - 1, static_cast<lxw_col_t>(columns - 1)));
    sheet_ = nullptr;
  }

  void number(lxw_col_t col, double value, lxw_format* format) {
    exactNumbers_.back()->expect(value);
    check(worksheet_write_number(sheet_, nextRow_, col, value, format));
  }

  // A number cell holds a double, which holds every integer up to 2^53; a
  // wider one goes in as its text, not rounded.
  void wideInteger(lxw_col_t col, int64_t value) {
    constexpr int64_t kExact = int64_t{1} << 53;
    if (value >= -kExact && value <= kExact) {
      number(col, static_cast<double>(value), nullptr);
      return;
    }
    ++wideIntegers_;
    char buf[kNumberTextRoom];
    text(col, std::string_view(buf, formatInt64(value, buf)));
  }

  // Date and time columns are as wide as an ISO date.
  static bool datedOrTimed(zuved::ColumnRole role) {
    return role == zuved::ColumnRole::Date || role == zuved::ColumnRole::Time;
  }

  // Dates and times from the parts they were read as: a date that names a
  // calendar day is a date cell, a time of day a time cell; any other value
  // is text.
  void stringValue(lxw_col_t col, const zuved::Value& v, zuved::ColumnRole role) {
    if (role == zuved::ColumnRole::Date && v.date.valid()) {
      lxw_datetime date{v.date.year, v.date.month, v.date.day, 0, 0, 0};
      exactNumbers_.back()->expect(lxw_datetime_to_excel_datetime(&date));
      check(worksheet_write_datetime(sheet_, nextRow_, col, &date, dateFormat_));
      return;
    }
    if (role == zuved::ColumnRole::Time) {
      if (v.seconds >= 0) {
        number(col, v.seconds / 86400.0, timeFormat_);
        return;
      }
      ++invalidTimes_;
    }
    const std::string_view stored = v.text;
    const CodePage& codePage = *options_.text.codePage;
    std::string_view utf8 = stored;
    if (codePage.isRaw()) {
      if (!isUtf8(stored))
        throw WriteError(
            "a workbook holds only UTF-8 text, and a value is not UTF-8; name the "
            "database's code page with --encoding");
    } else if (!codePage.keepsAscii() || !isAscii(stored)) {
      converted_.clear();
      codePage.append(stored, converted_);
      utf8 = converted_;
    }
    text(col, utf8);
  }

  void text(lxw_col_t col, std::string_view utf8, lxw_format* format = nullptr) {
    cell_.clear();
    if (appendCellText(utf8, cell_)) ++cutTexts_;
    check(worksheet_write_string(sheet_, nextRow_, col, cell_.c_str(), format));
  }

  static bool isAscii(std::string_view t) {
    for (char c : t)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  }

  // The library says "Memory allocation failed" where a file could not be
  // made; the open-file limit is the usual cause, and errno names it.
  static std::string systemCause() {
    if (errno != EMFILE && errno != ENFILE) return "";
    return std::string(": ") + std::strerror(errno) +
           " (a sheet keeps a file open until the book is closed; raise the limit with ulimit "
           "-n, or write fewer databases into one book)";
  }

  void check(lxw_error err) const {
    if (err != LXW_NO_ERROR)
      throw WriteError("cannot write " + finalPath_ + ": " + lxw_strerror(err));
  }

  WriterOptions options_;
  std::string finalPath_;
  AtomicFile file_;
  std::optional<TemporaryDirectory> libraryFiles_;  // the library's own temporary files
  lxw_workbook* workbook_ = nullptr;
  lxw_format* bold_ = nullptr;
  lxw_format* dateFormat_ = nullptr;
  lxw_format* timeFormat_ = nullptr;
  std::map<int, lxw_format*> floatFormats_;  // by decimals
  // One per sheet of the book, living until the book is closed or freed.
  std::vector<std::unique_ptr<ExactNumberCells>> exactNumbers_;
  uint32_t rowsPerSheet_ = kWorksheetRows;
  SheetNames names_;  // of the whole book

  // The table being written.
  const Table* table_ = nullptr;  // only between begin() and the next
  size_t sheetColumns_ = 0;       // of the sheet being written
  std::vector<lxw_format*> numberFormats_;
  std::vector<std::string> sheetNames_;
  unsigned part_ = 1;
  lxw_worksheet* sheet_ = nullptr;
  lxw_row_t nextRow_ = 0;
  uint64_t invalidTimes_ = 0, cutTexts_ = 0, wideIntegers_ = 0;
  ValueCounts nonFinite_;  // NaN and infinities of the table being written

  std::string converted_;  // a value in UTF-8
  std::string cell_;       // a value as the cell holds it
};

}  // namespace

std::unique_ptr<Writer> makeXlsxWriter(const WriterOptions& options, const WriterTarget& target) {
  return std::make_unique<XlsxWriter>(options, target);
}

}  // namespace zuved::writers
