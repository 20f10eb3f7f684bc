// The options of an export's output, as main parses them, and the checks
// they pass before anything is read. `zuved sql` writes its result with
// these same options and checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format_registry.h"
#include "name_style.h"
#include "output_safety.h"
#include "zuved/code_page.h"
#include "zuved/dates.h"

namespace zuved::cli {

struct ExportOptions {
  std::vector<std::string> databases;
  std::string format = "csv";
  std::string output;
  std::string db;  // --db: the URL of the server the rows go into; empty: an output
  std::string delimiter = ",";
  std::string nullText;
  bool noHeader = false;
  std::string eol;                // --eol crlf|lf; empty: the format's own
  std::string quote = "minimal";  // --quote minimal|all
  bool bom = false;               // --bom: a UTF-8 byte-order mark first
  std::string names = "as-is";    // --names as-is|lower|snake, of SQL tables
  std::optional<uint64_t> limit;
  std::string columns;                 // --columns as given
  std::vector<std::string> column;     // --column, each one name
  std::vector<std::string> selection;  // both, as names, made by runExport
  unsigned jobs = 1;
  unsigned threads = 0;  // --threads; 0: zuved::defaultReadThreads()
  bool exact = false;
  bool emptyAsNull = false;  // --empty-as-null: empty texts and blank digit strings are null
  std::string sqlDialect = "sqlite";  // --dialect
  std::string ifExists = "fail";      // --if-exists: fail, replace or append
  std::string table;                  // --table; empty: the definition file's stem
  bool append = false;                // --append: the rows added to an existing file
  bool replace = false;               // --replace: an existing file is replaced whole
  bool partial = false;               // --partial: what was read is put in place after a shortfall
  bool isoDates = false;              // --dates iso
  std::string dateOrder = "mdy";
  int centuryPivot = zuved::kDefaultCenturyPivot;
  std::string limitText;           // --limit as given, checked by runExport
  std::vector<std::string> given;  // the long names of the options given
};

// The definition files named and every file that may serve as one's data
// file, so that no output lands on one of them.
output::InputFiles inputsOf(const std::vector<std::string>& databases);

// The format of the run: --format's, or with --db the server's, in the
// dialect of the URL's scheme (into options.sqlDialect). Null, with `why`,
// for an unknown format, a URL of no server the export knows, or a
// --format or --dialect that contradicts --db.
const writers::FormatInfo* exportFormat(ExportOptions& options, std::string& why);

// Why the options given do not go with `format` or with each other (an
// option the format does not take, a delimiter it cannot use), or nothing.
std::optional<std::string> refusedOptions(const ExportOptions& options,
                                          const writers::FormatInfo& format);

// Why `path` (empty: standard output) cannot take an output of `format`,
// or nothing: it is one of the inputs, a file that would be added to or
// replaced unasked, or standard output for a format that needs a file.
std::optional<std::string> refusedOutput(const ExportOptions& options,
                                         const writers::FormatInfo& format, const std::string& path,
                                         const output::InputFiles& inputs);

// Why --bom cannot be had with `codePage`, or nothing: the mark says the
// text is UTF-8, which --encoding raw (the bytes unchanged) does not make it.
std::optional<std::string> refusedBom(const ExportOptions& options, const CodePage& codePage);

// The form --names gives SQL names.
table::NameStyle nameStyleOf(const ExportOptions& options);

// The writer's options that the options give, text shown through
// `codePage`.
writers::WriterOptions writerOptionsFrom(const ExportOptions& options, const CodePage& codePage);

}  // namespace zuved::cli
