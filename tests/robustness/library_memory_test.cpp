// The library's memory per document is fixed: its own blocks are the
// context, the definition file's reader and, during a window refill only,
// the data file's reader, whatever the size of the database. Every call of
// the heap from the library's objects is counted here: this program is
// linked with --wrap for malloc, calloc, realloc and free, which redirects
// the calls in its static objects (the library's among them) to the
// counters below. The file set's own allocations go through operator new
// in the shared C++ runtime and are not counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

#include "document_session.h"
#include "fake_file_set.h"
#include "output_recorder.h"
#include "robustness_databases.h"

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* p, size_t size);
void __real_free(void* p);
}

namespace {

struct HeapCounters {
  std::atomic<bool> on{false};
  std::atomic<long> allocations{0};
  std::atomic<long> frees{0};
  std::atomic<long> live{0};
  std::atomic<long> peakLive{0};

  void start() {
    allocations = frees = live = peakLive = 0;
    on = true;
  }
  void allocated(void* p) {
    if (p == nullptr || !on) return;
    ++allocations;
    const long now = ++live;
    long peak = peakLive.load();
    while (now > peak && !peakLive.compare_exchange_weak(peak, now)) {
    }
  }
  void freed(void* p) {
    if (p == nullptr || !on) return;
    ++frees;
    --live;
  }
};

HeapCounters heap;

}  // namespace

extern "C" {
void* __wrap_malloc(size_t size) {
  void* p = __real_malloc(size);
  heap.allocated(p);
  return p;
}
void* __wrap_calloc(size_t count, size_t size) {
  void* p = __real_calloc(count, size);
  heap.allocated(p);
  return p;
}
void* __wrap_realloc(void* p, size_t size) {
  heap.freed(p);
  void* q = __real_realloc(p, size);
  heap.allocated(q);
  return q;
}
void __wrap_free(void* p) {
  heap.freed(p);
  __real_free(p);
}
}

namespace zuved::testing {
namespace {

struct DocumentHeap {
  long peakLive = 0;
  long allocationsDuringRead = 0;
  long liveAfterRead = 0;  // the context and the definition file's reader
  long liveAtEnd = 0;
  size_t records = 0;
  size_t dataSize = 0;
  size_t recordLength = 0;
};

DocumentHeap measure(int records) {
  const maker::BuiltDatabase db = robustness::everyTypeDatabase(records, 1).build();
  FakeFileSet files;
  serveDatabase(files, db, "M.DBA");
  OutputRecorder out;
  DocumentHeap result;
  out.setBoundaryAnswer([&result](uint32_t kind, uint32_t) {
    if (kind != ZUVED_BOUNDARY_RECORD) return 1;
    ++result.records;
    return 0;
  });
  result.dataSize = db.data.size();
  result.recordLength = db.layout.recordLength;
  heap.start();
  {
    DocumentSession doc(files, out, "M.DBA");
    EXPECT_EQ(doc.open(), 0);
    doc.section();
    const long before = heap.allocations;
    doc.read();
    result.allocationsDuringRead = heap.allocations - before;
    result.liveAfterRead = heap.live;
  }
  result.peakLive = heap.peakLive;
  result.liveAtEnd = heap.live;
  heap.on = false;
  return result;
}

TEST(LibraryMemory, FixedPerDocumentWhateverTheNumberOfRecords) {
  const DocumentHeap small = measure(10);
  const DocumentHeap large = measure(20000);
  ASSERT_EQ(small.records, 10u);
  ASSERT_EQ(large.records, 20000u);

  // Context, definition reader, and the data reader of a refill.
  EXPECT_EQ(small.peakLive, 3);
  EXPECT_EQ(large.peakLive, 3);
  EXPECT_EQ(small.liveAfterRead, 2);
  EXPECT_EQ(large.liveAfterRead, 2);
  EXPECT_EQ(small.liveAtEnd, 0);
  EXPECT_EQ(large.liveAtEnd, 0);

  // Nothing per record: one reader per 2048-byte window refill at most.
  // A refill begins at the record that needs it, so a window serves its
  // whole records only.
  const long perWindow = static_cast<long>(2048 / large.recordLength);
  const long windows = static_cast<long>(large.dataSize / large.recordLength) / perWindow + 2;
  EXPECT_LE(large.allocationsDuringRead, windows);
  EXPECT_LT(large.allocationsDuringRead, static_cast<long>(large.records) / 10);
}

}  // namespace
}  // namespace zuved::testing
