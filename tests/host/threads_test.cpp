// Several documents open at once in several threads, each with its own
// context: the user words must bring every value to its own document.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sample_databases.h"
#include "zuved/host.h"

namespace zuved {
namespace {

struct Checker : RowSink {
  std::string prefix;
  int next = 0;
  bool wrong = false;
  bool row(const Row &row) override {
    if (row.values.size() != 2 || row.values[0].text != prefix + std::to_string(next) ||
        row.values[1].i32 != next)
      wrong = true;
    ++next;
    return true;
  }
};

TEST(Threads, ManyDocumentsAtOnceEachGetTheirOwnValues) {
  auto filter = FilterLibrary::load(ZUVED_TEST_FILTER);
  const auto dir = test::freshDirectory("threads");
  constexpr int kThreads = 8;
  for (int t = 0; t < kThreads; ++t)
    test::numbered(200 + 37 * t, "T" + std::to_string(t) + "_").writeTo(dir, "DB" + std::to_string(t) + ".DBA");

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Two documents open at once in every thread.
      const std::string name = (dir / ("DB" + std::to_string(t) + ".DBA")).string();
      for (int round = 0; round < 10; ++round) {
        Document a = Document::open(filter, name);
        Document b = Document::open(filter, name);
        Checker ca, cb;
        ca.prefix = cb.prefix = "T" + std::to_string(t) + "_";
        const ReadResult ra = a.read(ca);
        const ReadResult rb = b.read(cb);
        if (ca.wrong || cb.wrong || ca.next != 200 + 37 * t || cb.next != ca.next ||
            ra.end != ReadResult::End::EndOfData || rb.records != ra.records)
          ++failures;
      }
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace zuved
