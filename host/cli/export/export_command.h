// zuved export: its options, as main parses them, and the command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "output_safety.h"
#include "zuved/dates.h"

namespace zuved::writers {
struct FormatInfo;
}  // namespace zuved::writers

namespace zuved::cli {

struct ExportOptions {
  std::vector<std::string> databases;
  std::string format = "csv";
  std::string output;
  std::string delimiter = ",";
  std::string nullText;
  bool noHeader = false;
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

int runExport(const CommonOptions& common, const ExportOptions& options);

// The definition files named and every file that may serve as one's data
// file, so that no output lands on one of them.
output::InputFiles inputsOf(const std::vector<std::string>& databases);

// The name of the table a database is exported as.
std::string tableNameOf(const ExportOptions& options, const std::string& database);

// Why the options given (ExportOptions::given) do not go with `format`, or
// nothing; `zuved sql` asks the same of its own.
std::optional<std::string> refusedOptions(const ExportOptions& options,
                                          const writers::FormatInfo& format);

}  // namespace zuved::cli
