// The host's open service alone: what one refill of the data window asks of
// the host (open beside the definition file, seek, read 2048 bytes, close).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_fixture.h"

namespace zuved::bench {
namespace {

// Times the open, seek, read and close that one window refill costs, against a disk directory and
// against memory files. Each benchmark opens the definition file as reference, passes it to the
// shared loop, which opens the data file by bare name beside it, and closes the reference
// afterwards.
void runOpenReadClose(benchmark::State& state, HostFile* reference) {
  RelativeFileSpec spec;
  std::memset(&spec, 0, sizeof spec);
  spec.reference = reference;
  std::strcpy(spec.bareName, kDataName);
  unsigned char buffer[2048];
  int32_t offset = 0;
  for (auto _ : state) {
    HostFile* file = nullptr;
    if (reference->open(&file, ZUVED_OPEN_RELATIVE, &spec, 1) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    uint32_t got = 0;
    file->seek(file, ZUVED_SEEK_SET, offset);
    file->read(file, buffer, sizeof buffer, &got);
    file->close(file);
    // Alternates between two offsets much further apart than the 2048-byte buffer, so successive
    // reads never overlap.
    offset = offset == 0 ? 100000 : 0;
    benchmark::DoNotOptimize(buffer[0]);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_OpenService_Refill_Disk(benchmark::State& state) {
  Fixture& f = fixture();
  // Handed over by address below, so it has to outlive the reference file.
  DirectoryOpenService service(f.directory);
  HostFile* reference = openPosixHostFile(f.directory + "/" + kDefinitionName, &service);
  runOpenReadClose(state, reference);
  closeHostFile(reference);
}
BENCHMARK(BM_OpenService_Refill_Disk);

void BM_OpenService_Refill_Memory(benchmark::State& state) {
  HostFile* reference = fixture().memory.openFile(kDefinitionName);
  runOpenReadClose(state, reference);
  closeHostFile(reference);
}
BENCHMARK(BM_OpenService_Refill_Memory);

}  // namespace
}  // namespace zuved::bench
