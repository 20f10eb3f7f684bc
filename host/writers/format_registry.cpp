// format_registry.cpp - the output formats by name, what each one takes,
// and the writer each one makes. A new format is its writer's file and an
// entry here.
#include "format_registry.h"

#include <stdexcept>

namespace zuved::writers {

// Each made in its format's own file.
std::unique_ptr<Writer> makeCsvWriter(const WriterOptions&, const WriterTarget&);
std::unique_ptr<Writer> makeTsvWriter(const WriterOptions&, const WriterTarget&);
std::unique_ptr<Writer> makeJsonWriter(const WriterOptions&, const WriterTarget&);
std::unique_ptr<Writer> makeNdjsonWriter(const WriterOptions&, const WriterTarget&);
std::unique_ptr<Writer> makeMarkdownWriter(const WriterOptions&, const WriterTarget&);
std::unique_ptr<Writer> makeSqlWriter(const WriterOptions&, const WriterTarget&);
std::unique_ptr<Writer> makeSqliteWriter(const WriterOptions&, const WriterTarget&);
std::unique_ptr<Writer> makeXlsxWriter(const WriterOptions&, const WriterTarget&);

namespace {

using enum FormatOption;

// Designated initialisers must follow the order of the fields in FormatInfo, and a field left out
// keeps its default there: csv names neither byteStream nor mostReadThreads, so it is a byte
// stream with no limit of its own on reading threads. formats() lists the entries in this order.
constexpr FormatInfo kFormats[] = {
    {.name = "csv",
     .extension = "csv",
     .description = "comma-separated values (RFC 4180)",
     .make = makeCsvWriter,
     .options = {Delimiter, NoHeader, Null, Exact, Eol, Quote, Bom}},
    {.name = "tsv",
     .extension = "tsv",
     .description = "tab-separated values",
     .make = makeTsvWriter,
     .options = {NoHeader, Null, Exact, Eol, Bom}},
    {.name = "json",
     .extension = "json",
     .description = "a JSON array of objects",
     .make = makeJsonWriter,
     .options = {Exact}},
    {.name = "ndjson",
     .extension = "ndjson",
     .description = "one JSON object per line",
     .make = makeNdjsonWriter,
     .options = {Exact}},
    {.name = "markdown",
     .extension = "md",
     .description = "a Markdown table",
     .make = makeMarkdownWriter,
     .options = {Null, Exact}},
    {.name = "sql",
     .extension = "sql",
     .description = "an SQL script, floats at full precision",
     .make = makeSqlWriter,
     .options = {Dialect, IfExists, TableName, DateOrder, CenturyPivot, Names},
     .severalTables = true,
     .typedDates = true,
     .datesFromParts = true},
    {.name = "sqlite",
     .extension = "sqlite",
     .description = "an SQLite database file, floats at full precision",
     .make = makeSqliteWriter,
     .options = {Append, Replace, TableName, DateOrder, CenturyPivot, Names},
     .byteStream = false,
     .needsFile = true,
     .appends = true,
     .severalTables = true,
     .readsOnThreads = true,
     .mostReadThreads = 3,
     .typedDates = true,
     .datesFromParts = true},
    {.name = "xlsx",
     .extension = "xlsx",
     .description = "a workbook, floats at full precision",
     .make = makeXlsxWriter,
     .options = {DateOrder, CenturyPivot},
     .byteStream = false,
     .needsFile = true,
     .severalTables = true,
     .typedDates = true},
};

// What the export reads from an entry holds together: a file of its own
// cannot go to standard output, a format that appends says what to do with
// an existing file, typed dates are read by the date options, and every
// format-bound option has a format that takes it.
constexpr bool consistent(const FormatInfo& f) {
  const FormatOptions& o = f.options;
  // A byte stream must leave readsOnThreads unset, since the flag only tells apart formats that
  // build their own file. sqlite passes with byteStream false, needsFile true, and appends, Append
  // and Replace all present. xlsx has typed dates without datesFromParts, which is allowed; only
  // the reverse is refused.
  return (f.byteStream || f.needsFile) && (!f.byteStream || !f.readsOnThreads) &&
         f.appends == o.has(Append) && o.has(Append) == o.has(Replace) &&
         f.typedDates == o.has(DateOrder) && o.has(DateOrder) == o.has(CenturyPivot) &&
         (f.typedDates || !f.datesFromParts);
}

constexpr bool consistentRegistry() {
  for (const FormatInfo& f : kFormats)
    if (!consistent(f)) return false;
  // The options come from kFormatOptions, not from the enum itself, so a new enumerator takes part
  // in this check only once it is listed there too. Names, for example, is satisfied by the sql
  // and sqlite entries.
  for (FormatOption o : kFormatOptions) {
    bool taken = false;
    for (const FormatInfo& f : kFormats) taken = taken || f.options.has(o);
    if (!taken) return false;
  }
  return true;
}
// Evaluated while compiling, so a contradictory entry stops the build.
static_assert(consistentRegistry(), "a format's entry contradicts itself");

}  // namespace

std::string_view optionName(FormatOption option) {
  switch (option) {
    case Dialect: return "--dialect";
    case IfExists: return "--if-exists";
    case TableName: return "--table";
    case Delimiter: return "--delimiter";
    case NoHeader: return "--no-header";
    case Null: return "--null";
    case Exact: return "--exact";
    case Append: return "--append";
    case Replace: return "--replace";
    case DateOrder: return "--date-order";
    case CenturyPivot: return "--century-pivot";
    case Names: return "--names";
    case Eol: return "--eol";
    case Quote: return "--quote";
    case Bom: return "--bom";
  }
  // Reached only by a value outside the enumerators, since the switch handles each of them.
  // Without a default label a compiler can warn when a new option has no case.
  return "";
}

// The base version, reached when a writer does not override it as the delimited writer does beside
// its rowFormatter(). Formatted rows arriving here mean a mistake in the program, hence
// logic_error.
void Writer::appendFormatted(std::string_view, size_t) {
  throw std::logic_error("this format writes its rows itself");
}

std::span<const FormatInfo> formats() { return kFormats; }

// The match is exact and case-sensitive, on the name and not the extension: "markdown" finds its
// entry, while "md" and "Markdown" give null. The pointer leads into the static table, so it stays
// valid and is not to be freed.
const FormatInfo* findFormat(std::string_view name) {
  for (const FormatInfo& f : kFormats)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace zuved::writers
