// Fuzz target for the host side of `zuved export` and `zuved check`: one
// database per input (see fuzz_input.h), opened from memory through the real
// filter library (loaded with dlopen, as the command loads it), exported in
// one output format to a sink that reads every byte and keeps none, and
// checked, the report shown as text and as JSON; then written to a scratch
// folder and queried through a zuved virtual table, a scan of every column
// and a seek on a range of rowids.
//
// Byte 2 of the header limits the records read (0: no limit).
// Byte 3: bit 0 prints floats exactly, bit 1 drops the header line, bits 2-3
// choose the code page (cp437, raw, cp865, cp437); bit 4 leaves the data
// file out of the check; bits 5-7 choose the output format (the registry's
// order, csv first). One format per input keeps the rate high: the formats
// that build a file (SQLite, the workbook) cost far more than the rest.
//
// What the command turns into an exit code is not a fault here: a refused
// database (exit 2) and a refused write, such as a text the workbook cannot
// hold (exit 4). Anything else that escapes is a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include <fstream>

#include "check/check_output.h"
#include "format_registry.h"
#include "fuzz_input.h"
#include "output_safety.h"
#include "table_columns.h"
#include "zuved/code_page.h"
#include "zuved/host.h"
#include "zuved_sqlite.h"

namespace {

namespace cli = zuved::cli;
namespace output = zuved::output;
namespace table = zuved::table;
namespace writers = zuved::writers;

// Reads what the writers produce, so that every byte they hand on is
// touched, and keeps nothing.
class DiscardingOutput final : public output::OutputBuffer {
 public:
  uint64_t sum = 0;

 protected:
  void drain(const char* bytes, size_t size) override {
    for (size_t i = 0; i < size; ++i) sum += static_cast<unsigned char>(bytes[i]);
  }
};

class WriterSink final : public zuved::RowSink {
 public:
  WriterSink(writers::Writer& writer, unsigned limit) : writer_(writer), limit_(limit) {}
  bool row(const zuved::Row& row) override {
    writer_.row(row);
    return limit_ == 0 || ++written_ < limit_;
  }

 private:
  writers::Writer& writer_;
  unsigned limit_;
  unsigned written_ = 0;
};

// Where the formats that write a file of their own write it: memory where
// there is a file system held in memory, since every such file is synced
// before it is put in place and a disk's syncs would set the pace.
std::filesystem::path scratchParent() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

struct Fixture {
  std::shared_ptr<const zuved::FilterLibrary> filter;
  zuved::CodePage codePages[3];
  cli::check::CodePageCandidates candidates;
  std::filesystem::path scratch;  // for formats that write a file of their own

  Fixture()
      : filter(zuved::FilterLibrary::load(zuved::FilterLibrary::locate(
            std::getenv("ZUVED_FILTER") ? std::nullopt
                                        : std::optional<std::string>(ZUVED_FUZZ_FILTER)))),
        codePages{zuved::CodePage::load("cp437"), zuved::CodePage::load("raw"),
                  zuved::CodePage::load("cp865")},
        scratch(scratchParent() / ("zuved-host-fuzzer-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(scratch);
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The check reads both files itself and the library's view beside them;
// every report must be whole, whatever the bytes.
void checkAll(const zuved::fuzz::FuzzInput& in) {
  Fixture& fx = fixture();
  zuved::MemoryOpenService files;
  files.add("F.DBA", std::vector<unsigned char>(in.definition.begin(), in.definition.end()));
  const bool withData = (in.flags & 0x10) == 0;  // bit 4: no data file
  if (withData) files.add("F.dbm", std::vector<unsigned char>(in.data.begin(), in.data.end()));
  std::vector<uint8_t> data(in.data.begin(), in.data.end());
  std::FILE* stream = nullptr;
  if (withData)
    stream =
        data.empty() ? std::fopen("/dev/null", "rb") : ::fmemopen(data.data(), data.size(), "rb");

  cli::check::DatabaseInput input;
  input.name = "F.DBA";
  input.definition = in.definition;
  input.definitionSize = in.definition.size();
  input.data = stream;
  input.dataSize = data.size();
  input.dataPath = "F.dbm";
  input.dataLookedFor = "F.dbm";
  input.openThroughLibrary = [&] { return zuved::Document::open(fx.filter, files, "F.DBA"); };
  const cli::check::CheckReport report =
      cli::check::checkDatabase(input, fx.codePages[0], fx.candidates);
  if (stream != nullptr) std::fclose(stream);

  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink != nullptr) {
    cli::check::printReport(report, fx.codePages[0], sink);
    std::fclose(sink);
  }
  const std::string json = cli::check::checkReportJson(report, fx.codePages[0]);
  if (json.empty() || (report.definition.openResult != 0 && report.definition.refusal.empty()))
    std::abort();
}

void exportAll(const zuved::fuzz::FuzzInput& in) {
  Fixture& fx = fixture();
  zuved::MemoryOpenService files;
  files.add("F.DBA", std::vector<unsigned char>(in.definition.begin(), in.definition.end()));
  files.add("F.dbm", std::vector<unsigned char>(in.data.begin(), in.data.end()));

  std::optional<zuved::Document> doc;
  try {
    doc.emplace(zuved::Document::open(fx.filter, files, "F.DBA"));
  } catch (const zuved::Error&) {
    return;  // refused as the command would refuse it: exit code 2
  }
  const unsigned page = (in.flags >> 2) & 3;
  const zuved::CodePage& codePage = fx.codePages[page == 3 ? 0 : page];
  const table::Table table = table::buildTable("F", doc->columns(), codePage, {});

  writers::WriterOptions options;
  options.text.codePage = &codePage;
  options.text.exact = (in.flags & 1) != 0;
  options.header = (in.flags & 2) == 0;
  options.nullText = "NULL";

  const std::span<const writers::FormatInfo> formats = writers::formats();
  const writers::FormatInfo& format = formats[(in.flags >> 5) % formats.size()];
  DiscardingOutput out;
  writers::WriterTarget target;
  if (format.byteStream)
    target.stream = &out;
  else
    target.path = fx.scratch / ("out." + std::string(format.extension));
  try {
    std::unique_ptr<writers::Writer> writer = format.make(options, target);
    writer->begin(table);
    WriterSink sink(*writer, in.goOn);
    // The record at a fuzzed offset, as a reader that jumps would see it,
    // then the whole document from its start.
    doc->readAt(in.position, sink);
    doc->setPosition(ZuvedPosition{0, 0});
    const zuved::ReadResult result = doc->read(sink);
    if (result.end != zuved::ReadResult::End::Damaged) writer->finish();
    out.flush();
  } catch (const output::WriteError&) {
    // a refused write: exit 4
  } catch (const zuved::Error&) {
    // reading refused: exit 2
  }
  if (!target.path.empty()) {
    std::error_code ec;
    std::filesystem::remove(target.path, ec);
  }
}

void writeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Every row of `sql`, every column of each fetched; a failed statement is
// an answer like any other.
void stepAll(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return;
  uint64_t sum = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const unsigned char* text = sqlite3_column_text(statement, i);
      for (int k = 0; text != nullptr && k < sqlite3_column_bytes(statement, i); ++k)
        sum += text[k];
    }
  }
  sqlite3_finalize(statement);
  if (sum == 1) std::fputc(' ', stderr);  // keeps the reads
}

// The database on disk under a zuved virtual table: a scan, and a seek on
// the rowids from the fuzzed position on.
void queryAll(const zuved::fuzz::FuzzInput& in) {
  Fixture& fx = fixture();
  const std::filesystem::path definition = fx.scratch / "Q.DBA";
  writeFile(definition, in.definition);
  writeFile(fx.scratch / "Q.dbm", in.data);
  using Init = void (*)();
  const Init init = reinterpret_cast<Init>(sqlite3_zuved_init);
  sqlite3_auto_extension(init);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_cancel_auto_extension(init);
  if (rc == SQLITE_OK) {
    const std::string create = "CREATE VIRTUAL TABLE t USING zuved(path='" + definition.string() +
                               "', filter='" + fx.filter->path() + "')";
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
      stepAll(db, "SELECT rowid, * FROM t");
      const std::string from = std::to_string(in.position);
      stepAll(db,
              "SELECT rowid, * FROM t WHERE rowid BETWEEN " + from + " AND " + from + " + 4096");
      stepAll(db, "SELECT * FROM t WHERE rowid = " + from);
    }
  }
  sqlite3_close(db);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zuved::fuzz::FuzzInput in = zuved::fuzz::splitInput(data, size);
  exportAll(in);
  checkAll(in);
  queryAll(in);
  return 0;
}
