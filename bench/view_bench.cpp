// What the viewer costs on the benchmark table: the time to the first
// screen (loading the filter, opening the database, the first 50 lines as
// text), to the last screen (End: every record counted), and to a jump to
// the middle and back; the peak memory of a process doing all of it; and,
// for comparison, the time of `zuved export` of the same table to CSV.
//
//   view_bench ZUVED [SCRATCH_DIR]
//
// Makes a table of 1,000 and one of 1,000,000 records in SCRATCH_DIR
// (default: a new directory under /tmp, removed afterwards). Each figure is
// the median of 5 runs, each run in a process of its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_table.h"
#include "pager.h"
#include "record_store.h"
#include "zuved/code_page.h"
#include "zuved/host.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;
constexpr int kRows = 50;  // record lines of a tall terminal

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The text of the lines a screen shows, as the screen asks for them.
size_t screenText(zuved::cli::view::RecordStore& store, const zuved::cli::view::Pager& pager) {
  store.ensure(pager.top() + kRows);
  size_t bytes = 0;
  for (uint64_t line = pager.top(); line < pager.top() + kRows && line < store.counted(); ++line)
    for (const std::string& cell : store.record(line)) bytes += cell.size();
  return bytes;
}

// One run in this process: prints "first end jump index_bytes" (ms, bytes).
int child(const std::string& database) {
  const Clock::time_point start = Clock::now();
  auto filter = zuved::FilterLibrary::load(ZUVED_BENCH_FILTER);
  zuved::Document doc = zuved::Document::open(filter, database);
  const auto codePage = zuved::CodePage::load("cp437");
  zuved::cli::view::RecordStore store(doc, codePage);
  zuved::cli::view::Pager pager(store, std::vector<size_t>(doc.columns().size(), 12));
  pager.resize(kRows, 200);
  size_t shown = screenText(store, pager);
  const double first = msSince(start);

  Clock::time_point at = Clock::now();
  pager.end();
  shown += screenText(store, pager);
  const double end = msSince(at);

  at = Clock::now();
  pager.goTo(store.counted() / 2);
  shown += screenText(store, pager);
  pager.goTo(10);
  shown += screenText(store, pager);
  const double jump = msSince(at);
  std::printf("%.3f %.3f %.3f %zu %zu\n", first, end, jump,
              store.indexEntries() * sizeof(ZuvedPosition), shown);
  return 0;
}

struct Run {
  double wallMs = 0;
  long maxRssKiB = 0;
  std::string out;
};

Run spawn(const std::vector<std::string>& argv, bool keepOutput) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (keepOutput)
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "view_bench: cannot run %s\n", args[0]);
    std::exit(2);
  }
  close(fds[1]);
  Run run;
  char buffer[512];
  ssize_t n = 0;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    run.out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  run.wallMs = msSince(start);
  run.maxRssKiB = usage.ru_maxrss;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "view_bench: %s failed\n", args[0]);
    std::exit(2);
  }
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child") return child(argv[2]);
  if (argc == 5 && std::string(argv[1]) == "--make") {
    zuved::maker::DatabaseBuilder db;
    zuved::bench::addBenchTable(db, static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    db.writeTo(argv[3], argv[4]);
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ZUVED [SCRATCH_DIR]\n", argv[0]);
    return 1;
  }
  const std::string zuved = argv[1];
  const bool ownDir = argc < 3;
  fs::path dir = ownDir
                     ? fs::temp_directory_path() / ("zuved-view-bench-" + std::to_string(getpid()))
                     : fs::path(argv[2]);
  fs::create_directories(dir);
  const std::string self = fs::read_symlink("/proc/self/exe").string();

  std::printf(
      "| records | first screen ms | End ms | jump to the middle and back ms | "
      "`zuved export` csv ms | peak memory KiB | index bytes "
      "|\n|---:|---:|---:|---:|---:|---:|---:|\n");
  for (uint32_t records : {1000u, 1000000u}) {
    const std::string name = "VIEW" + std::to_string(records) + ".DBA";
    // Made in a process of its own: a child's peak memory counts that of
    // the process it was started from.
    spawn({self, "--make", std::to_string(records), dir.string(), name}, false);
    const std::string database = (dir / name).string();

    std::vector<double> first, end, jump, exportMs, rss;
    unsigned long indexBytes = 0;
    for (int i = 0; i < kRuns; ++i) {
      const Run run = spawn({self, "--child", database}, true);
      double f = 0, e = 0, j = 0;
      unsigned long shown = 0;
      if (std::sscanf(run.out.c_str(), "%lf %lf %lf %lu %lu", &f, &e, &j, &indexBytes, &shown) != 5)
        return 2;
      first.push_back(f);
      end.push_back(e);
      jump.push_back(j);
      rss.push_back(static_cast<double>(run.maxRssKiB));
      exportMs.push_back(spawn({zuved, "export", database, "-q"}, false).wallMs);
    }
    std::printf("| %u | %.2f | %.1f | %.2f | %.1f | %.0f | %lu |\n", records, median(first),
                median(end), median(jump), median(exportMs), median(rss), indexBytes);
  }
  if (ownDir) fs::remove_all(dir);
  return 0;
}
