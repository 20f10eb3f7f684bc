// Many documents at once in many threads, through the real shared library:
// each document has its own context, several read the same files, and each
// thread keeps several documents open and reads them in turns. Every result
// must equal what one thread alone read.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "robustness_databases.h"
#include "sample_databases.h"
#include "zuved/host.h"

namespace zuved {
namespace {

// The text of every value of every record, with its offset, in order.
class Transcript final : public RowSink {
 public:
  explicit Transcript(unsigned stopEvery = 0) : stopEvery_(stopEvery) {}
  bool row(const Row& row) override {
    text += std::to_string(row.position) + ':';
    for (const Value& v : row.values) {
      char buf[64];
      switch (v.type) {
        case Value::Type::Null: text += "~"; break;
        case Value::Type::Int32: text += std::to_string(v.i32); break;
        case Value::Type::Int64: text += std::to_string(v.i64); break;
        case Value::Type::Float4:
          std::snprintf(buf, sizeof buf, "%a", double(v.f32));
          text += buf;
          break;
        case Value::Type::Float8:
          std::snprintf(buf, sizeof buf, "%a", v.f64);
          text += buf;
          break;
        case Value::Type::String: text.append(v.text); break;
      }
      text += '|';
    }
    text += '\n';
    ++rows;
    return stopEvery_ == 0 || rows % stopEvery_ != 0;
  }
  std::string text;
  unsigned rows = 0;

 private:
  unsigned stopEvery_;
};

// Reads a whole document; with stopEvery, in pieces of that many records.
std::string readAll(Document& doc, unsigned stopEvery = 0) {
  Transcript t(stopEvery);
  for (;;) {
    const ReadResult r = doc.read(t);
    if (r.end != ReadResult::End::Stopped) break;
  }
  return t.text;
}

TEST(ConcurrentDocuments, ConcurrentDocumentsReadWhatOneThreadReads) {
  const auto filter = FilterLibrary::load(ZUVED_TEST_FILTER);
  const auto dir = robustness::freshDirectory("threads");
  constexpr int kDatabases = 6;
  std::vector<std::string> paths;
  std::vector<std::string> expected;
  for (int d = 0; d < kDatabases; ++d) {
    const std::string name = "DB" + std::to_string(d) + ".DBA";
    // Sizes that end inside, and beyond, the first data windows.
    robustness::everyTypeDatabase(40 + 97 * d, d).writeTo(dir, name);
    paths.push_back((dir / name).string());
    Document doc = Document::open(filter, paths.back());
    expected.push_back(readAll(doc));
    ASSERT_GT(expected.back().size(), 0u);
  }

  constexpr int kThreads = 12;
  constexpr int kRounds = 4;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Three documents open at once in this thread, two over one file,
        // read in turns a few records at a time.
        const int a = (t + round) % kDatabases, b = (t + 2 * round + 1) % kDatabases;
        std::vector<Document> docs;
        std::vector<int> which = {a, b, a};
        for (int w : which) docs.push_back(Document::open(filter, paths[w]));
        std::vector<Transcript> out(docs.size(), Transcript(3 + t % 5));
        std::vector<bool> done(docs.size(), false);
        for (bool any = true; any;) {
          any = false;
          for (size_t i = 0; i < docs.size(); ++i) {
            if (done[i]) continue;
            any = true;
            if (docs[i].read(out[i]).end != ReadResult::End::Stopped) done[i] = true;
          }
        }
        for (size_t i = 0; i < docs.size(); ++i)
          if (out[i].text != expected[which[i]])
            failures[t] +=
                "round " + std::to_string(round) + " DB" + std::to_string(which[i]) + "; ";
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

TEST(ConcurrentDocuments, PositionsSavedInOneThreadReadTheSameInAnother) {
  const auto filter = FilterLibrary::load(ZUVED_TEST_FILTER);
  const auto dir = robustness::freshDirectory("threads-positions");
  robustness::everyTypeDatabase(300, 9).writeTo(dir, "P.DBA");
  const std::string path = (dir / "P.DBA").string();

  Document first = Document::open(filter, path);
  const std::string whole = readAll(first);
  Document doc = Document::open(filter, path);
  Transcript head(100);
  ASSERT_EQ(doc.read(head).end, ReadResult::End::Stopped);
  const ZuvedPosition middle = doc.position();

  // The same document goes on in other threads, one at a time; a second
  // document starts from the saved position at the same time.
  std::string restText, againText;
  std::thread rest([&] {
    Transcript t;
    doc.read(t);
    restText = t.text;
  });
  std::thread again([&] {
    Document other = Document::open(filter, path);
    other.setPosition(middle);
    Transcript t;
    other.read(t);
    againText = t.text;
  });
  rest.join();
  again.join();
  EXPECT_EQ(head.text + restText, whole);
  EXPECT_EQ(againText, restText);
}

struct Checker : RowSink {
  std::string prefix;
  int next = 0;
  bool wrong = false;
  bool row(const Row& row) override {
    if (row.values.size() != 2 || row.values[0].text != prefix + std::to_string(next) ||
        row.values[1].i32 != next)
      wrong = true;
    ++next;
    return true;
  }
};

// Two documents open at once in each of several threads, each with its own
// context: the user words must bring every value to its own document.
TEST(ConcurrentDocuments, ManyDocumentsAtOnceEachGetTheirOwnValues) {
  auto filter = FilterLibrary::load(ZUVED_TEST_FILTER);
  const auto dir = robustness::freshDirectory("threads-own-values");
  constexpr int kThreads = 8;
  for (int t = 0; t < kThreads; ++t)
    test::numbered(200 + 37 * t, "T" + std::to_string(t) + "_")
        .writeTo(dir, "DB" + std::to_string(t) + ".DBA");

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
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace zuved
