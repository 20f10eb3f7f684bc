// The record loop of the shared library as a host drives it: per record and
// per field, first with output routines that do nothing, then through the
// host library's typed sink.
#include <benchmark/benchmark.h>

#include "bench_fixture.h"

namespace zuved::bench {
namespace {

// Measures how fast the filter walks the whole table, first through its raw entry points with two
// trivial callbacks, then through Document and a RowSink. Each timed pass rewinds to the start and
// reads all live records, and the record count is checked against the fixture so that a short read
// is not reported as a fast one. Opening and closing stay outside the timed loops. This counter is
// shared with the value callback, which has no context parameter to carry it.
uint64_t gValues = 0;  // this benchmark runs on one thread

int32_t countValue(const void* value, uint32_t, uint32_t) {
  gValues += value != nullptr;
  return 0;
}
// Answers 0 at a record boundary and 1 at any other, so that a single streamRead call can run
// through all the records.
int32_t goOnAfterRecords(uint32_t kind, uint32_t, uint32_t, uint32_t) {
  return kind == ZUVED_BOUNDARY_RECORD ? 0 : 1;
}

template <typename Fn>
ZuvedRoutine routine(Fn fn) {
  // The cast drops the signature, so the compiler cannot check that a routine's parameters match
  // what the filter passes for its id.
  return reinterpret_cast<ZuvedRoutine>(fn);
}

void BM_RecordLoop_DoNothingRoutines(benchmark::State& state) {
  Fixture& f = fixture();
  const EntryPoints& e = f.filter->entries();
  HostFile* host = f.memory.openFile(kDefinitionName);
  DocumentContext* ctx = e.allocProc();
  CharFile* file = nullptr;
  e.localUp(host, &file, ctx);
  e.setSoRtn(SOFieldValueId, routine(&countValue), ctx);
  e.setSoRtn(SOBoundaryId, routine(&goOnAfterRecords), ctx);
  FilterInfo info{};
  if (e.streamOpen(file, 0, kDefinitionName, &info, ctx) != 0) {
    state.SkipWithError("the benchmark table does not open");
    return;
  }
  e.streamSection(file, ctx);
  const ZuvedPosition start{0, 0};
  for (auto _ : state) {
    // Rewinds to the first record; without it the second pass would start where the first one
    // ended.
    e.setData(&start, ctx);
    e.streamRead(file, ctx);
  }
  ZuvedPosition end{};
  e.getData(&end, ctx);
  // Read once after the loop, so it is the last pass that is checked: 19980 records, not a total
  // over all passes.
  if (end.recordCount != f.liveRecords) state.SkipWithError("records lost");
  const int64_t records = state.iterations() * f.liveRecords;
  state.SetItemsProcessed(records);
  state.counters["fields/s"] =
      benchmark::Counter(static_cast<double>(records) * 12, benchmark::Counter::kIsRate);
  // Inverting the rate gives time per field: 20 million fields in one second come out as 50 ns.
  state.counters["ns/field"] = benchmark::Counter(
      static_cast<double>(records) * 12, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(gValues);
  e.streamClose(file, ctx);
  // localDown hands the host file back and still needs the context, so the context is freed after
  // it and the file closed last.
  HostFile* back = nullptr;
  e.localDown(file, &back, ctx);
  e.freeProc(ctx);
  closeHostFile(back);
}
BENCHMARK(BM_RecordLoop_DoNothingRoutines)->Unit(benchmark::kMillisecond);

class TouchingSink final : public RowSink {
 public:
  bool row(const Row& row) override {
    // Looks at each value's type and text length without reading the characters, which keeps the
    // sink's own cost small.
    for (const Value& v : row.values) sum_ += static_cast<uint64_t>(v.type) + v.text.size();
    return true;
  }
  uint64_t sum_ = 0;
};

// The caller opens the document before the loop starts, so opening is not part of the time.
void runTypedSink(benchmark::State& state, Document doc) {
  Fixture& f = fixture();
  TouchingSink sink;
  for (auto _ : state) {
    doc.setPosition({0, 0});
    const ReadResult r = doc.read(sink);
    if (r.records != f.liveRecords) state.SkipWithError("records lost");
  }
  benchmark::DoNotOptimize(sink.sum_);
  const int64_t records = state.iterations() * f.liveRecords;
  state.SetItemsProcessed(records);
  state.counters["ns/field"] = benchmark::Counter(
      static_cast<double>(records) * 12, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RecordLoop_TypedSink_Memory(benchmark::State& state) {
  Fixture& f = fixture();
  runTypedSink(state, Document::open(f.filter, f.memory, kDefinitionName));
}
BENCHMARK(BM_RecordLoop_TypedSink_Memory)->Unit(benchmark::kMillisecond);

void BM_RecordLoop_TypedSink_Disk(benchmark::State& state) {
  Fixture& f = fixture();
  runTypedSink(state, Document::open(f.filter, f.directory + "/" + kDefinitionName));
}
BENCHMARK(BM_RecordLoop_TypedSink_Disk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zuved::bench
