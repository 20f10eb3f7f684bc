// Why a read ended, as the host library tells every front end: bytes after
// the last whole record, records after an end mark, and a data file that
// changes while it is read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "sample_databases.h"
#include "zuved/host.h"

namespace zuved {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<const FilterLibrary> filter() {
  static auto lib = FilterLibrary::load(ZUVED_TEST_FILTER);
  return lib;
}

struct Counting : RowSink {
  uint64_t rows = 0;
  std::function<void()> onFirst;
  bool row(const Row&) override {
    if (rows++ == 0 && onFirst) onFirst();
    return true;
  }
};

// NAME<i>, i for `records` rows, no end record.
maker::DatabaseBuilder rowsOnly(int records) {
  maker::DatabaseBuilder db;
  db.text("NAME", 12);
  db.number("N", 4);
  for (int i = 0; i < records; ++i) db.row({"R" + std::to_string(i), i});
  return db;
}

void append(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

ReadContext named(const std::string& database, const std::string& activity = "read",
                  uint64_t rows = 0) {
  ReadContext c;
  c.database = database;
  c.activity = activity;
  c.rowsRead = rows;
  return c;
}

ReadResult readAll(const fs::path& definition, uint64_t* rows = nullptr) {
  Document doc = Document::open(filter(), definition);
  Counting sink;
  ReadResult r = doc.read(sink);
  if (rows != nullptr) *rows = sink.rows;
  return r;
}

TEST(ReadEnding, BytesAfterTheLastWholeRecordAreACutRecordWhateverTheirFirstByte) {
  const fs::path dir = test::freshDirectory("ending-cut");
  struct Case {
    std::string tail;
    ReadResult::Reason reason;
  } cases[] = {
      {"Ada L", ReadResult::Reason::CutRecord},  // 'A' would end the data in a whole record
      {std::string("\0Ada", 4), ReadResult::Reason::CutRecord},  // a live status byte, cut
      {"\x1a", ReadResult::Reason::CutRecord},                   // one byte of 26
      {"", ReadResult::Reason::EndOfFile},
  };
  for (const Case& c : cases) {
    rowsOnly(3).writeTo(dir, "CUT.DBA");
    append(dir / "CUT.dbm", c.tail);
    uint64_t rows = 0;
    const ReadResult r = readAll(dir / "CUT.DBA", &rows);
    EXPECT_EQ(r.reason, c.reason) << reasonWord(r.reason);
    EXPECT_EQ(rows, 3u);
  }
  // After an end mark, the same bytes are past the end of the data.
  maker::DatabaseBuilder ended = rowsOnly(3);
  ended.endRecord();
  ended.writeTo(dir, "ENDED.DBA");
  append(dir / "ENDED.dbm", "Ada L");
  EXPECT_EQ(readAll(dir / "ENDED.DBA").reason, ReadResult::Reason::EndMark);
}

TEST(ReadEnding, TheMessageOfACutRecordNamesNoStatusByte) {
  const fs::path dir = test::freshDirectory("ending-cut-words");
  rowsOnly(2).writeTo(dir, "CUT.DBA");
  append(dir / "CUT.dbm", "Ada L");
  Document doc = Document::open(filter(), dir / "CUT.DBA");
  Counting sink;
  const ReadResult r = doc.read(sink);
  const std::string message = doc.shortfallMessage(r, named("CUT.DBA", "export", sink.rows));
  EXPECT_NE(message.find("5 bytes left, less than a whole record and no end mark: a record cut "
                         "short, 5 of its " +
                         std::to_string(r.recordLength) + " bytes"),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("status byte"), std::string::npos) << message;
}

TEST(ReadEnding, LiveLookingRecordsAfterTheEndMarkAreCountedAndTold) {
  maker::DatabaseBuilder db;
  db.text("NAME", 12);
  db.row({"first"});
  db.endRecord();
  for (int i = 0; i < 3000; ++i) db.row({"late"});  // more than one block of the count
  db.deletedRow({"gone"});
  db.endRecord();
  db.row({"later"});

  const fs::path dir = test::freshDirectory("ending-after-mark");
  db.writeTo(dir, "LATE.DBA");
  MemoryOpenService memory;
  const maker::BuiltDatabase built = db.build();
  memory.add("LATE.DBA", built.definition);
  memory.add("LATE.dbm", built.data);
  for (bool onDisk : {true, false}) {
    Document doc = onDisk ? Document::open(filter(), dir / "LATE.DBA")
                          : Document::open(filter(), memory, "LATE.DBA");
    Counting sink;
    const ReadResult r = doc.read(sink);
    EXPECT_EQ(r.reason, ReadResult::Reason::EndMark);
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(sink.rows, 1u);
    EXPECT_EQ(r.liveAfterEndMark, 3001u) << onDisk;
    const std::string warning = doc.endMarkWarning(r, named("LATE.DBA"));
    EXPECT_NE(warning.find("end mark at offset " + std::to_string(r.stopOffset)), std::string::npos)
        << warning;
    EXPECT_NE(warning.find("3001 records after it look live"), std::string::npos) << warning;
    EXPECT_NE(warning.find("zuved check LATE.DBA"), std::string::npos) << warning;
  }
  // An end mark with nothing live after it is nothing to tell.
  const fs::path quiet = test::freshDirectory("ending-quiet-mark");
  test::numbered(3).writeTo(quiet, "Q.DBA");
  Document doc = Document::open(filter(), quiet / "Q.DBA");
  Counting sink;
  const ReadResult r = doc.read(sink);
  EXPECT_EQ(r.liveAfterEndMark, 0u);
  EXPECT_EQ(doc.endMarkWarning(r, named("Q.DBA")), "");
}

// Rewrites the data file with its own bytes, or with zeros, keeping its
// size and inode, as dd conv=notrunc does.
void rewriteInPlace(const fs::path& data, bool zeros) {
  std::string bytes;
  {
    std::ifstream in(data, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (zeros) bytes.assign(bytes.size(), '\0');
  // Times of a coarse clock could stay put within one tick: wait past it.
  ::usleep(20000);
  std::fstream out(data, std::ios::binary | std::ios::in | std::ios::out);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(ReadEnding, ADataFileRewrittenOrReplacedDuringTheReadIsTold) {
  const fs::path dir = test::freshDirectory("ending-changed");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
  } cases[] = {
      {"same bytes again", [](const fs::path& data) { rewriteInPlace(data, false); }},
      {"zeroed", [](const fs::path& data) { rewriteInPlace(data, true); }},
      {"replaced",
       [](const fs::path& data) {
         fs::copy_file(data, data.string() + ".new");
         fs::rename(data.string() + ".new", data);
       }},
      {"grown", [](const fs::path& data) { append(data, std::string(19, 'x')); }},
  };
  for (const Case& c : cases) {
    test::numbered(2000).writeTo(dir, "CH.DBA");
    const fs::path data = dir / "CH.dbm";
    Document doc = Document::open(filter(), dir / "CH.DBA");
    Counting sink;
    sink.onFirst = [&] { c.change(data); };
    const ReadResult r = doc.read(sink);
    EXPECT_EQ(r.reason, ReadResult::Reason::DataFileChanged) << c.what;
    EXPECT_FALSE(r.complete()) << c.what;
    const std::string message = doc.shortfallMessage(r, named("CH.DBA", "export"));
    EXPECT_NE(message.find("the data file " + data.string() + " changed during the export"),
              std::string::npos)
        << message;
  }
  // Untouched, the same read is whole.
  test::numbered(2000).writeTo(dir, "CH.DBA");
  EXPECT_EQ(readAll(dir / "CH.DBA").reason, ReadResult::Reason::EndMark);
}

// The table's read on several threads ends when its last range does, which
// may be long after the range that met the end: the data file is looked at
// once more then.
struct CountingBuilder : BatchBuilder {
  size_t rows = 0;
  void add(const Row&) override { ++rows; }
  size_t bytes() const override { return rows * 16; }
  std::unique_ptr<RowBatch> take() override {
    rows = 0;
    return std::make_unique<RowBatch>();
  }
};

struct ChangingConsumer : BatchConsumer {
  fs::path data;
  bool changed = false;
  std::unique_ptr<BatchBuilder> makeBuilder() override {
    return std::make_unique<CountingBuilder>();
  }
  void consume(RowBatch&, size_t, const BatchPlace&) override {
    if (changed) return;
    changed = true;
    rewriteInPlace(data, false);
  }
};

TEST(ReadEnding, AReadOnSeveralThreadsLooksAtTheDataFileAtItsEnd) {
  const fs::path dir = test::freshDirectory("ending-changed-parallel");
  test::numbered(20000).writeTo(dir, "PAR.DBA");
  ChangingConsumer consumer;
  consumer.data = dir / "PAR.dbm";
  ParallelReadOptions options;
  options.threads = 4;
  const ReadResult r =
      readInParallel([&] { return Document::open(filter(), dir / "PAR.DBA"); }, consumer, options);
  EXPECT_TRUE(consumer.changed);
  EXPECT_EQ(r.reason, ReadResult::Reason::DataFileChanged) << reasonWord(r.reason);
}

}  // namespace
}  // namespace zuved
