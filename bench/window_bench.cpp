// The data window: requests served from the window, and refills, over files
// in memory and on disk (a refill then costs the host's open service).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "bench_fixture.h"
#include "io/char_file.h"
#include "io/data_window.h"

namespace zuved::bench {
namespace {

// A FilterState ready for myget: the definition file as reference and the
// data file's name, as VwStreamOpen leaves them.
struct Window {
  std::unique_ptr<FilterState> s = std::make_unique<FilterState>();
  HostFile* definition = nullptr;
  explicit Window(HostFile* def) : definition(def) {
    std::memset(static_cast<void*>(s.get()), 0, sizeof *s);
    s->defFile = zuved::VwBlockToChar(def);
    std::strcpy(s->fileName, kDataName);
  }
  ~Window() { closeHostFile(zuved::VwCharToBlock(s->defFile)); }
};

uint32_t recordLength() { return fixture().built.layout.recordLength; }

// Whole records one after another, then each field's bytes: the record
// loop's pattern. Refills happen only where a record crosses the window.
void runRecordPattern(benchmark::State& state, Window& w) {
  Fixture& f = fixture();
  const uint32_t length = recordLength();
  const uint32_t records = static_cast<uint32_t>(f.built.data.size() / length) - 1;
  const auto& fields = f.built.layout.fields;
  uint64_t sum = 0, requests = 0, refills = 0;
  for (auto _ : state) {
    for (uint32_t r = 0; r < records; ++r) {
      const int32_t pos = static_cast<int32_t>(r * length);
      const int32_t before = w.s->windowPos;
      int32_t at = zuved::myget(pos, static_cast<int16_t>(length), w.s.get());
      refills += w.s->windowPos != before;
      sum += w.s->window[at];
      for (const auto& field : fields) {
        at = zuved::myget(pos + field.dataOffset, field.dataLen, w.s.get());
        sum += w.s->window[at];
      }
      requests += 1 + fields.size();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(static_cast<int64_t>(requests));
  state.counters["refills"] =
      benchmark::Counter(static_cast<double>(refills), benchmark::Counter::kAvgIterations);
}

void BM_Window_RecordPattern_Memory(benchmark::State& state) {
  Window w(fixture().memory.openFile(kDefinitionName));
  runRecordPattern(state, w);
}
BENCHMARK(BM_Window_RecordPattern_Memory);

void BM_Window_RecordPattern_Disk(benchmark::State& state) {
  Fixture& f = fixture();
  DirectoryOpenService service(f.directory);
  Window w(openPosixHostFile(f.directory + "/" + kDefinitionName, &service));
  runRecordPattern(state, w);
}
BENCHMARK(BM_Window_RecordPattern_Disk);

// Every request misses: each one is a refill.
void runRefills(benchmark::State& state, Window& w) {
  const uint32_t length = recordLength();
  int32_t pos = 0;
  uint64_t sum = 0;
  for (auto _ : state) {
    pos = pos == 0 ? 100000 : 0;
    const int32_t at = zuved::myget(pos, static_cast<int16_t>(length), w.s.get());
    sum += static_cast<uint32_t>(at);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 2048);
}

void BM_Window_Refill_Memory(benchmark::State& state) {
  Window w(fixture().memory.openFile(kDefinitionName));
  runRefills(state, w);
}
BENCHMARK(BM_Window_Refill_Memory);

void BM_Window_Refill_Disk(benchmark::State& state) {
  Fixture& f = fixture();
  DirectoryOpenService service(f.directory);
  Window w(openPosixHostFile(f.directory + "/" + kDefinitionName, &service));
  runRefills(state, w);
}
BENCHMARK(BM_Window_Refill_Disk);

// The data file asked for in another case than it has on disk (CUST.DBM on
// disk, CUST.dbm asked): the resolved name must be remembered.
void BM_Window_Refill_Disk_FoundByCase(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string dir = f.directory + "/case";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(f.directory + "/" + kDefinitionName, dir + "/BENCH.DBA",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(f.directory + "/" + kDataName, dir + "/BENCH.DBM",
                             std::filesystem::copy_options::overwrite_existing);
  DirectoryOpenService service(dir);
  Window w(openPosixHostFile(dir + "/BENCH.DBA", &service));
  runRefills(state, w);
}
BENCHMARK(BM_Window_Refill_Disk_FoundByCase);

}  // namespace
}  // namespace zuved::bench
