// The output formats by name: each format's entry says what the export
// needs to know of it (the options it takes, where its output may go, the
// line of the --format help), so that no code outside the entry asks which
// format it has.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

#include "writer.h"

namespace zuved::writers {

// The export options that mean something for some formats only. Given with
// a format that does not take them they would be silently ignored, so the
// export refuses them.
enum class FormatOption : uint8_t {
  Dialect,       // --dialect
  IfExists,      // --if-exists
  TableName,     // --table
  Delimiter,     // --delimiter
  NoHeader,      // --no-header
  Null,          // --null
  Exact,         // --exact
  Append,        // --append
  Replace,       // --replace
  DateOrder,     // --date-order: taken by every format under --dates iso
  CenturyPivot,  // --century-pivot: likewise
  Names,         // --names
  Eol,           // --eol
  Quote,         // --quote
  Bom,           // --bom
};

// Every one, in the order the export checks them.
inline constexpr FormatOption kFormatOptions[] = {
    FormatOption::Dialect,   FormatOption::IfExists,     FormatOption::TableName,
    FormatOption::Delimiter, FormatOption::NoHeader,     FormatOption::Null,
    FormatOption::Exact,     FormatOption::Append,       FormatOption::Replace,
    FormatOption::DateOrder, FormatOption::CenturyPivot, FormatOption::Names,
    FormatOption::Eol,       FormatOption::Quote,        FormatOption::Bom,
};

// The option as the command line spells it: "--dialect".
std::string_view optionName(FormatOption option);

// A set of FormatOption.
class FormatOptions {
 public:
  constexpr FormatOptions() = default;
  constexpr FormatOptions(std::initializer_list<FormatOption> options) {
    for (FormatOption o : options) bits_ |= bit(o);
  }
  constexpr bool has(FormatOption option) const { return (bits_ & bit(option)) != 0; }

 private:
  static constexpr uint32_t bit(FormatOption o) { return 1u << static_cast<unsigned>(o); }
  uint32_t bits_ = 0;
};

struct FormatInfo {
  std::string_view name;
  std::string_view extension;    // of the files written into --output DIR
  std::string_view description;  // what it writes, for the --format help
  std::unique_ptr<Writer> (*make)(const WriterOptions&, const WriterTarget&) = nullptr;
  FormatOptions options;  // the format-bound options it takes
  // true: writes to WriterTarget::stream (standard output, or a file that
  // appears only when complete); false: builds the file at
  // WriterTarget::path itself.
  bool byteStream = true;
  // --output must name a file: the format cannot go to standard output.
  bool needsFile = false;
  // An existing file is added to (--append) or replaced (--replace) only
  // when asked, since it may hold more than this export; without either it
  // is refused.
  bool appends = false;
  // One file takes several databases, begin after begin (a workbook).
  bool severalTables = false;
  // Read on several threads: every byte stream, and a file of its own
  // whose writer has its rows put in form on the reading threads
  // (Writer::rowFormatter).
  bool readsOnThreads = false;
  // At most this many reading threads (0: as many as asked for): a format
  // bound by one thread of its own gains nothing from more, and each holds
  // batches in memory.
  unsigned mostReadThreads = 0;
  // Dates are typed: the --dates iso rules apply whatever --dates says.
  bool typedDates = false;
  // The writer takes dates and times from their parts itself and counts
  // those it cannot hold, so they are not rewritten as ISO text first.
  bool datesFromParts = false;
};

std::span<const FormatInfo> formats();
const FormatInfo* findFormat(std::string_view name);

}  // namespace zuved::writers
