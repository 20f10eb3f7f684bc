// The byte reader: VwCharGet straight through a file held in memory, the
// way the definition file's field records, masks and choices are read.
#include <benchmark/benchmark.h>

#include "bench_fixture.h"
#include "io/char_file.h"

namespace zuved::bench {
namespace {

void BM_CharGet_Sequential(benchmark::State& state) {
  Fixture& f = fixture();
  HostFile* host = f.memory.openFile(kDataName);
  CharFile* file = zuved::VwBlockToChar(host);
  uint64_t sum = 0, bytes = 0;
  for (auto _ : state) {
    int16_t c;
    while ((c = zuved::VwCharGet(file)) != -1) sum += static_cast<uint16_t>(c);
    bytes += f.built.data.size();
    zuved::VwCharSeek(file, 0, 0);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  closeHostFile(zuved::VwCharToBlock(file));
}
BENCHMARK(BM_CharGet_Sequential);

// A field record's worth (16 bytes) after a seek inside the buffer: what the
// record loop pays per field.
void BM_CharGet_SeekAndFieldRecord(benchmark::State& state) {
  Fixture& f = fixture();
  HostFile* host = f.memory.openFile(kDefinitionName);
  CharFile* file = zuved::VwBlockToChar(host);
  uint64_t sum = 0;
  uint32_t field = 0;
  for (auto _ : state) {
    zuved::VwCharSeek(file, static_cast<int32_t>(40 + 16 * field), 0);
    for (int i = 0; i < 16; ++i) sum += static_cast<uint16_t>(zuved::VwCharGet(file));
    field = field == 11 ? 0 : field + 1;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  closeHostFile(zuved::VwCharToBlock(file));
}
BENCHMARK(BM_CharGet_SeekAndFieldRecord);

}  // namespace
}  // namespace zuved::bench
