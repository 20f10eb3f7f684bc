// Each output format's writer over rows captured once, into an output that
// discards what it is given; and the code-page conversion of text.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "bench_fixture.h"
#include "format_registry.h"
#include "table_columns.h"
#include "zuved/code_page.h"

namespace zuved::bench {
namespace {

// The count covers only bytes that have reached drain, so a caller flushes before reading it.
class DiscardOutput final : public output::OutputBuffer {
 public:
  uint64_t bytes = 0;

 protected:
  void drain(const char*, size_t size) override { bytes += size; }
};

// Every record of the fixture, copied so that it outlives the read.
struct CapturedRows {
  std::vector<Column> columns;
  // A deque because appending never moves the strings already in it, so each Value's text can go
  // on pointing into its own. In a vector, growth would move short strings, whose characters sit
  // inside the string object.
  std::deque<std::string> texts;
  std::vector<std::vector<Value>> values;
  std::vector<Row> rows;
};

class CaptureSink final : public RowSink {
 public:
  explicit CaptureSink(CapturedRows& out) : out_(out) {}
  bool row(const Row& row) override {
    std::vector<Value> copy(row.values.begin(), row.values.end());
    // Only string values point at bytes outside themselves. Each is stored in texts and the copied
    // value re-pointed at that string.
    for (Value& v : copy)
      if (v.type == Value::Type::String) v.text = out_.texts.emplace_back(v.text);
    out_.values.push_back(std::move(copy));
    return true;
  }

 private:
  CapturedRows& out_;
};

// The first call reads the whole fixture and later calls return the same rows. The capture is
// never freed, so references to it hold until exit. Both benchmarks call this before their timed
// loop, which keeps the read out of the figures.
const CapturedRows& captured() {
  static CapturedRows* rows = [] {
    auto* c = new CapturedRows();
    Fixture& f = fixture();
    Document doc = Document::open(f.filter, f.memory, kDefinitionName);
    c->columns = doc.columns();
    CaptureSink sink(*c);
    doc.read(sink);
    for (size_t i = 0; i < c->values.size(); ++i) {
      Row r;
      r.index = static_cast<uint32_t>(i);
      r.values = c->values[i];
      c->rows.push_back(r);
    }
    return c;
  }();
  return *rows;
}

// The table is begun once, before timing, so an iteration costs the rows alone. The code page,
// output and target are declared before the writer and therefore outlive it.
void BM_Writer(benchmark::State& state, const char* format) {
  const CapturedRows& rows = captured();
  const CodePage page = CodePage::load("cp437");
  const table::Table table = table::buildTable("BENCH", rows.columns, page, {});
  writers::WriterOptions options;
  options.text.codePage = &page;
  DiscardOutput out;
  writers::WriterTarget target;
  target.stream = &out;
  const writers::FormatInfo* info = writers::findFormat(format);
  if (info == nullptr || !info->byteStream) {
    state.SkipWithError("no such byte-stream format");
    return;
  }
  std::unique_ptr<writers::Writer> writer = info->make(options, target);
  writer->begin(table);
  for (auto _ : state)
    for (const Row& r : rows.rows) writer->row(r);
  // Pushes the last buffered bytes into drain; without it the byte rate would come out low. The
  // total also includes whatever begin wrote.
  out.flush();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.rows.size()));
  state.SetBytesProcessed(static_cast<int64_t>(out.bytes));
}
BENCHMARK_CAPTURE(BM_Writer, csv, "csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, tsv, "tsv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, json, "json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, ndjson, "ndjson")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, markdown, "markdown")->Unit(benchmark::kMillisecond);

// Names and cities of the table, and the same with every byte above 127.
void BM_CodePage(benchmark::State& state, const char* name, bool high) {
  const CodePage page = CodePage::load(name);
  std::vector<std::string> texts;
  for (const auto& values : captured().values)
    for (const Value& v : values)
      if (v.type == Value::Type::String) {
        std::string t(v.text);
        if (high)
          for (char& c : t) c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
        texts.push_back(std::move(t));
      }
  std::string out;
  out.reserve(4096);
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& t : texts) {
      // append adds to the end, so the last text must go first; clear keeps the reserved capacity
      // for reuse.
      out.clear();
      page.append(t, out);
      // Counts input bytes, so the rate doesn't depend on how long the converted text is.
      bytes += t.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK_CAPTURE(BM_CodePage, cp437_ascii, "cp437", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CodePage, cp437_high, "cp437", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CodePage, raw, "raw", false)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zuved::bench
