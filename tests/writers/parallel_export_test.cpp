// The threaded export against the writer fed row by row: the same bytes
// and the same count of dates left as delivered, with ranges of a few
// records and a limit that cuts a batch; and a database whose fields
// change between the opens of the reading threads is refused.
#include <gtest/gtest.h>

#include <stdexcept>

#include "export_row.h"
#include "format_registry.h"
#include "parallel_export.h"
#include "sample_databases.h"
#include "table_columns.h"
#include "zuved/code_page.h"
#include "zuved/host.h"

namespace zuved::writers {

using output::StringOutput;
using table::buildTable;
using table::IsoDateRewriter;
using table::Table;

namespace {

struct Feed final : zuved::RowSink {
  Writer& writer;
  ExportRow& steps;
  std::optional<uint64_t> limit;
  uint64_t rows = 0;
  Feed(Writer& w, ExportRow& s, std::optional<uint64_t> l) : writer(w), steps(s), limit(l) {}
  bool row(const zuved::Row& row) override {
    writer.row(steps.prepare(row, rows));
    return !limit || ++rows < *limit;
  }
};

class ParallelExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    filter_ = zuved::FilterLibrary::load(ZUVED_TEST_FILTER);
    dir_ = test::freshDirectory("parallel-export");
    maker::DatabaseBuilder db;
    db.text("NAME", 6);
    db.date("DAY");
    // 400 live rows with 44 deleted ones scattered among them, so rows delivered and rows stored
    // do not match up one to one.
    for (int i = 0; i < 400; ++i) {
      if (i % 9 == 4) db.deletedRow({"gone", "010101"});
      // Every 7th date is no calendar date and stays as delivered.
      db.row({"r" + std::to_string(i),
              i % 7 == 0 ? "023199" : "0" + std::to_string(1 + i % 9) + "1585"});
    }
    db.endRecord();
    db.writeTo(dir_, "D.DBA");
    path_ = (dir_ / "D.DBA").string();
  }

  std::shared_ptr<const zuved::FilterLibrary> filter_;
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(ParallelExportTest, SameBytesAndDateCountAsOneRead) {
  const CodePage codePage = CodePage::load("cp437");
  WriterOptions options;
  options.text.codePage = &codePage;
  zuved::Document doc = zuved::Document::open(filter_, path_);
  const Table table = buildTable("D", doc.columns(), codePage, {});
  for (const char* format : {"json", "csv"}) {
    for (std::optional<uint64_t> limit :
         {std::optional<uint64_t>(), std::optional<uint64_t>(123)}) {
      SCOPED_TRACE(std::string(format) + (limit ? " limit" : ""));
      const FormatInfo* info = findFormat(format);
      auto run = [&](bool parallel, uint64_t& badDates) {
        StringOutput out;
        WriterTarget target;
        target.stream = &out;
        std::unique_ptr<Writer> writer = info->make(options, target);
        writer->begin(table);
        ExportRow steps(table, true, codePage);
        if (parallel) {
          ParallelExport px{*writer, doc.identity(), steps, {}};
          zuved::ParallelReadOptions ro;
          ro.threads = 3;
          ro.limit = limit;
          ro.rangeBytes = 1;  // one record a range
          ro.batchRows = 4;
          exportInParallel([&] { return zuved::Document::open(filter_, path_); }, px, ro);
        } else {
          zuved::Document one = zuved::Document::open(filter_, path_);
          Feed feed(*writer, steps, limit);
          one.read(feed);
        }
        writer->finish();
        badDates = steps.counts().badDates;
        return out.text();
      };
      uint64_t badOne = 0, badMany = 0;
      const std::string one = run(false, badOne);
      EXPECT_EQ(run(true, badMany), one);
      EXPECT_EQ(badMany, badOne);
      EXPECT_EQ(badOne, limit ? 18u : 58u);
    }
  }
}

TEST_F(ParallelExportTest, FieldsChangedBetweenOpensAreRefused) {
  test::numbered(300).writeTo(dir_, "OTHER.DBA");
  const CodePage codePage = CodePage::load("cp437");
  WriterOptions options;
  options.text.codePage = &codePage;
  zuved::Document doc = zuved::Document::open(filter_, path_);
  const Table table = buildTable("D", doc.columns(), codePage, {});
  StringOutput out;
  WriterTarget target;
  target.stream = &out;
  std::unique_ptr<Writer> writer = findFormat("csv")->make(options, target);
  writer->begin(table);
  ExportRow steps(table, false, codePage);
  ParallelExport px{*writer, doc.identity(), steps, {}};
  zuved::ParallelReadOptions ro;
  ro.threads = 2;
  // The table's database replaced by another before the reading began.
  auto open = [&] { return zuved::Document::open(filter_, (dir_ / "OTHER.DBA").string()); };
  try {
    exportInParallel(open, px, ro);
    FAIL() << "no error";
  } catch (const zuved::Error& err) {
    EXPECT_EQ(err.code(), zuved::ErrorCode::DatabaseChanged);
    EXPECT_EQ(err.reason(), "definition-changed");
    EXPECT_NE(std::string(err.what()).find("changed since it was opened"), std::string::npos)
        << err.what();
  }
}

}  // namespace
}  // namespace zuved::writers
