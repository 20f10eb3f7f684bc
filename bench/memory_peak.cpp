// Peak memory of `zuved export` for a database of 1,000 and one of
// 1,000,000 records: the peaks should be equal, since neither the filter
// nor the command keeps anything per record.
//
//   memory_peak [ZUVED [SCRATCH_DIR]]
//
// Makes both databases in SCRATCH_DIR (default: a new directory under
// /tmp, removed afterwards), exports each with `zuved export DB --format F`
// for every format (into /dev/null, or a file for sqlite), and prints the child's peak
// resident set (ru_maxrss from wait4) per run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zuved/maker/database_builder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zuved::maker::DatabaseBuilder;

DatabaseBuilder table() {
  DatabaseBuilder db;
  db.text("NAME", 24);
  db.number("QTY", 4);
  db.floating("PRICE", 8, zuved::maker::kStorageFloat, 12, 2);
  db.digits("PHONE", 14, 10, zuved::maker::kDigitsPhone);
  db.date("DAY");
  db.choice("COLOR", {"Red", "Green", "Blue"});
  return db;
}

// Writes the definition file and streams `records` records into the data
// file, so that a million records never sit in memory at once.
fs::path makeDatabase(const fs::path& dir, const std::string& name, long records) {
  DatabaseBuilder db = table();
  const zuved::maker::Bytes definition = db.definitionFile();
  const fs::path def = dir / (name + ".DBA");
  std::ofstream(def, std::ios::binary)
      .write(reinterpret_cast<const char*>(definition.data()),
             static_cast<std::streamsize>(definition.size()));
  std::ofstream data(dir / (name + ".dbm"), std::ios::binary);
  std::vector<uint8_t> record(db.recordLength());
  static const char* const colors[] = {"Red", "Green", "Blue"};
  for (long i = 0; i < records; ++i) {
    db.encodeRecordInto({"customer " + std::to_string(i), static_cast<int>(i % 100000),
                         static_cast<double>(i) / 100.0, std::to_string(1000000000 + i % 999999999),
                         "311299", colors[i % 3]},
                        zuved::maker::kStatusLive, record);
    data.write(reinterpret_cast<const char*>(record.data()),
               static_cast<std::streamsize>(record.size()));
  }
  db.encodeRecordInto({}, zuved::maker::kStatusEnd, record);
  data.write(reinterpret_cast<const char*>(record.data()),
             static_cast<std::streamsize>(record.size()));
  if (!data) {
    std::fprintf(stderr, "memory_peak: cannot write %s\n", name.c_str());
    std::exit(1);
  }
  return def;
}

// Runs zuved with stdout to /dev/null; returns the peak RSS in KiB, or -1.
long peakOfExport(const std::string& zuved, const fs::path& db, const std::string& format,
                  const fs::path& scratch) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string dbPath = db.string();
  std::vector<std::string> args = {zuved, "export", dbPath, "--format", format, "--quiet"};
  // A format that builds a file of its own needs one.
  const fs::path file = scratch / ("out." + format);
  if (format == "sqlite") args.insert(args.end(), {"--output", file.string()});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, zuved.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "memory_peak: zuved export %s --format %s failed\n", dbPath.c_str(),
                 format.c_str());
    return -1;
  }
  std::error_code ec;
  fs::remove(file, ec);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string zuved = argc > 1 ? argv[1] : ZUVED_BENCH_CLI;
  const bool ownDir = argc <= 2;
  const fs::path dir =
      ownDir ? fs::temp_directory_path() / ("zuved-memory-peak-" + std::to_string(::getpid()))
             : fs::path(argv[2]);
  fs::create_directories(dir);
  const fs::path small = makeDatabase(dir, "SMALL", 1000);
  const fs::path large = makeDatabase(dir, "LARGE", 1000000);

  int failures = 0;
  std::printf("%-10s %12s %14s %10s\n", "format", "1,000 KiB", "1,000,000 KiB", "growth");
  for (const char* format : {"csv", "tsv", "json", "ndjson", "markdown", "sql", "sqlite"}) {
    const long a = peakOfExport(zuved, small, format, dir);
    const long b = peakOfExport(zuved, large, format, dir);
    if (a < 0 || b < 0) {
      ++failures;
      continue;
    }
    std::printf("%-10s %12ld %14ld %9ld\n", format, a, b, b - a);
  }
  if (ownDir) fs::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
