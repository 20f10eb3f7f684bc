// A data file that shrinks while a document is being read (a copy still in
// progress, a file rewritten under the reader): the records read so far stay
// as they were, reading ends with a boundary of kind 2, and nothing is read
// past the bytes the file still has or left open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_session.h"
#include "fake_file_set.h"
#include "output_recorder.h"
#include "robustness_databases.h"

namespace zuved::testing {
namespace {

constexpr int kRecords = 400;

// The summaries of the values of every delivered record, and the kind of
// the last boundary.
struct Reading {
  std::vector<std::string> records;
  uint32_t lastBoundary = 0;
};

Reading summarise(const OutputRecorder& out) {
  Reading r;
  std::string values;
  for (const OutputCall& c : out.calls()) {
    if (c.kind == OutputKind::FieldValue) values += c.str();
    if (c.kind != OutputKind::Boundary) continue;
    if (c.arg1 == ZUVED_BOUNDARY_RECORD) r.records.push_back(values);
    values.clear();
    r.lastBoundary = c.arg1;
  }
  return r;
}

struct Fixture {
  maker::BuiltDatabase db = robustness::everyTypeDatabase(kRecords, 3).build();
  uint32_t length = db.layout.recordLength;
  Reading whole;

  Fixture() {
    FakeFileSet files;
    serveDatabase(files, db, "S.DBA");
    OutputRecorder out;
    DocumentSession doc(files, out, "S.DBA");
    EXPECT_EQ(doc.open(), 0);
    doc.section();
    doc.read();
    whole = summarise(out);
  }

  // Reads with `cut` applied when the hook says so; checks what every
  // shrinking must keep, and returns the reading.
  Reading readWhileCutting(const std::function<void(FakeFileSet&, OutputRecorder&)>& arm) {
    FakeFileSet files;
    serveDatabase(files, db, "S.DBA");
    OutputRecorder out;
    out.setBoundaryLimit(10 * kRecords);
    Reading r;
    {
      DocumentSession doc(files, out, "S.DBA");
      EXPECT_EQ(doc.open(), 0);
      doc.section();
      arm(files, out);
      doc.read();
      r = summarise(out);
    }
    EXPECT_FALSE(out.limitReached());
    EXPECT_EQ(files.serviceFilesOpen(), 0u);
    EXPECT_EQ(files.misuseCount(), 0u);
    EXPECT_EQ(r.lastBoundary, static_cast<uint32_t>(ZUVED_BOUNDARY_FAILED));
    // Whatever arrived is the beginning of the whole reading, unchanged.
    EXPECT_LE(r.records.size(), whole.records.size());
    for (size_t i = 0; i < r.records.size() && i < whole.records.size(); ++i)
      EXPECT_EQ(r.records[i], whole.records[i]) << "record " << i;
    return r;
  }
};

TEST(ShrinkingDataFile, CutBetweenRecordsEndsTheDataAtTheNextRefill) {
  Fixture f;
  ASSERT_GT(f.whole.records.size(), 300u);
  for (const size_t cutAt : {size_t{0}, size_t{f.length * 20 + 5}, size_t{f.length * 150}}) {
    size_t seen = 0;
    const Reading r = f.readWhileCutting([&](FakeFileSet& files, OutputRecorder& out) {
      out.setBoundaryAnswer([&, cutAt](uint32_t kind, uint32_t) {
        if (kind != ZUVED_BOUNDARY_RECORD) return 1;
        if (++seen == 10) files.truncate("S.dbm", cutAt);
        return 0;
      });
    });
    // The window read before the cut still serves its records; no record
    // beyond the window and beyond the cut can arrive.
    const size_t inWindow = 2048 / f.length + 1;
    EXPECT_GE(r.records.size(), 10u) << cutAt;
    EXPECT_LE(r.records.size(), std::max(inWindow, cutAt / f.length)) << cutAt;
  }
}

TEST(ShrinkingDataFile, CutInsideARefillEndsTheData) {
  Fixture f;
  // After the third refill's seek of the data file and before its read,
  // the file loses everything after the record that refill begins with.
  int seeks = 0;
  const Reading r = f.readWhileCutting([&](FakeFileSet& files, OutputRecorder&) {
    files.setAfterCall([&](FakeFileSet& set, const HostCall& call) {
      if (call.file != "S.dbm" || call.op != HostOp::Seek) return;
      if (++seeks == 3) set.truncate("S.dbm", static_cast<size_t>(call.offset) + f.length / 2);
    });
  });
  EXPECT_GE(seeks, 3);
  EXPECT_LT(r.records.size(), f.whole.records.size());
}

TEST(ShrinkingDataFile, EmptiedAfterTheOpenDeliversNothing) {
  Fixture f;
  const Reading r =
      f.readWhileCutting([](FakeFileSet& files, OutputRecorder&) { files.truncate("S.dbm", 0); });
  EXPECT_EQ(r.records.size(), 0u);
}

}  // namespace
}  // namespace zuved::testing
