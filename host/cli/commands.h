// The subcommands of zuved and their options, as parsed by main.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuved::cli {

struct CommonOptions {
  std::optional<std::string> filterPath;  // --filter
  std::string encoding = "cp437";
  bool quiet = false;
};

struct InfoOptions {
  std::string database;
};

struct SchemaOptions {
  std::string database;
  bool json = false;
  std::string sqlDialect;  // --sql: print the CREATE TABLE for this dialect
};

struct ExportOptions {
  std::vector<std::string> databases;
  std::string format = "csv";
  std::string output;
  std::string delimiter = ",";
  std::string nullText;
  bool noHeader = false;
  std::optional<uint64_t> limit;
  std::string columns;
  unsigned jobs = 1;
  unsigned threads = 0;  // --threads; 0: defaultThreads()
  bool exact = false;
  std::string sqlDialect = "sqlite";  // --dialect, for --format sql
  bool append = false;                // --append, for --format sqlite
  bool replace = false;               // --replace: an existing sqlite file is replaced whole
  bool partial = false;               // --partial: what was read is put in place after a shortfall
  bool isoDates = false;              // --dates iso
  std::string dateOrder = "mdy";
  int centuryPivot = 50;
  std::string limitText;           // --limit as given, checked by runExport
  std::vector<std::string> given;  // the long names of the options given
};

// The default of --threads: the cores this process may run on, at most
// kMaxDefaultThreads, since the writer's one thread limits what more buy.
inline constexpr unsigned kMaxDefaultThreads = 8;
unsigned defaultThreads();

int runInfo(const CommonOptions& common, const InfoOptions& options);
int runSchema(const CommonOptions& common, const SchemaOptions& options);
int runExport(const CommonOptions& common, const ExportOptions& options);

// Prints "zuved: <message>" on stderr.
void printError(const std::string& message);

// Flushes standard output: kExitOk when everything printed reached it, else
// (a full disk, a closed pipe) an error and kExitWriteFailed, so that a
// listing cut short does not pass for a whole one.
int finishOutput();

}  // namespace zuved::cli
