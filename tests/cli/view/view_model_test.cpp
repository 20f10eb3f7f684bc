// The viewer's record cache, pager and cell fitting, over databases made by
// the maker and read by the real filter; no terminal involved.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <optional>

#include "cell_text.h"
#include "pager.h"
#include "record_store.h"
#include "sample_databases.h"
#include "zuved/code_page.h"
#include "zuved/host.h"

namespace zuved::cli::view {
namespace {

// Builds small databases with the maker, opens them as Documents, and checks what a RecordStore
// returns and where a Pager stands over it. Most tests serve the database from memory through
// Opened; the one that shortens a data file needs real files. Generated records carry their own
// number, so expected can tell whether the right one came back. The filter library is loaded once,
// on first use, and shared by all tests that open a database. The cell fitting test at the end
// needs no database.
std::shared_ptr<const FilterLibrary> filter() {
  static auto lib = FilterLibrary::load(ZUVED_TEST_FILTER);
  return lib;
}

// NAME "R<i>" and N i for i below `records`, a deleted record before every
// seventh one, so that scan positions and record numbers part ways.
maker::DatabaseBuilder withDeletions(int records) {
  maker::DatabaseBuilder db;
  db.text("NAME", 12);
  db.number("N", 4);
  for (int i = 0; i < records; ++i) {
    // Deleted rows precede records 3, 10, 17 and so on: record 3 sits at scan position 4 and
    // record 10 at position 12. Code that mixes up the two numberings returns a neighbour's text.
    if (i % 7 == 3) db.deletedRow({"gone", -1});
    db.row({"R" + std::to_string(i), i});
  }
  db.endRecord();
  return db;
}

// Holds everything an open in-memory database needs. The document is optional because it can be
// opened only after both files have been added to the service; being declared later, it is also
// destroyed before the service. recordLength is kept because the built database is gone once the
// constructor returns.
struct Opened {
  explicit Opened(const maker::DatabaseBuilder& db) : codePage(CodePage::load("cp437")) {
    maker::BuiltDatabase built = db.build();
    service.add("DB.DBA", built.definition);
    service.add("DB.dbm", built.data);
    recordLength = built.layout.recordLength;
    doc.emplace(Document::open(filter(), service, "DB.DBA"));
  }
  MemoryOpenService service;
  CodePage codePage;
  std::optional<Document> doc;
  uint32_t recordLength = 0;
};

// Cells are compared as displayed text, so the number column is expected as a string too.
RecordCells expected(uint64_t i) { return {"R" + std::to_string(i), std::to_string(i)}; }

TEST(RecordStore, ReadsOnlyAsFarAsAsked) {
  Opened db(withDeletions(5000));
  RecordStore store(*db.doc, db.codePage);
  ASSERT_TRUE(store.ensure(30));
  EXPECT_FALSE(store.complete());
  EXPECT_LT(store.counted(), 100u);
  EXPECT_EQ(store.record(0), expected(0));
  EXPECT_EQ(store.record(30), expected(30));
  // The first block's text, and no more than that.
  EXPECT_LE(store.recordsRead(), 31u + store.blockSize());
}

TEST(RecordStore, EveryRecordComesBackRightInAnyOrder) {
  Opened db(withDeletions(5000));
  RecordStore store(*db.doc, db.codePage, 256, 2);
  ASSERT_TRUE(store.countAll());
  EXPECT_TRUE(store.complete());
  EXPECT_FALSE(store.shortfall());
  EXPECT_EQ(store.counted(), 5000u);
  // One index entry for each started block, rounded up: 5000 records in blocks of 256 need 20
  // entries, the last covering only 136 records.
  EXPECT_EQ(store.indexEntries(), (5000u + 255) / 256);
  // The order jumps back and forth, and the numbers test the edges: 255 and 256 lie on either side
  // of a block boundary, and 4864 (19 * 256) opens the last, partly filled block.
  for (uint64_t n : {4999u, 0u, 2600u, 255u, 256u, 4864u, 1u, 3333u, 4998u})
    EXPECT_EQ(store.record(n), expected(n)) << n;
  // A number past the end gives an empty record rather than an error.
  EXPECT_TRUE(store.record(5000).empty());
}

TEST(RecordStore, JumpsBackThroughTheIndexNotFromTheStart) {
  Opened db(withDeletions(5000));
  RecordStore store(*db.doc, db.codePage, 256, 2);
  ASSERT_TRUE(store.countAll());
  // Record 4990 is in block 19, while 2600, 10 and 4000 are in blocks 10, 0 and 15, so each jump
  // below leaves the block just used.
  ASSERT_EQ(store.record(4990), expected(4990));
  for (uint64_t n : {2600u, 10u, 4000u}) {
    const uint64_t before = store.recordsRead();
    EXPECT_EQ(store.record(n), expected(n));
    // A jump may cost one block at most. Scanning from the start would read over 2600 records to
    // reach record 2600 and fail here.
    EXPECT_LE(store.recordsRead() - before, store.blockSize()) << "record " << n;
  }
}

TEST(RecordStore, ABlockFirstReadAtTheFrontierIsCompletedLater) {
  Opened db(withDeletions(1000));
  RecordStore store(*db.doc, db.codePage, 256, 4);
  ASSERT_TRUE(store.ensure(9));
  EXPECT_EQ(store.record(9), expected(9));  // block 0 read while 10 are counted
  ASSERT_TRUE(store.ensure(200));
  // Record 200 belongs to block 0 as well, whose text was first read when only ten records were
  // known. The store must fetch the remainder instead of treating the short block as whole.
  EXPECT_EQ(store.record(200), expected(200));
  EXPECT_EQ(store.record(5), expected(5));
}

TEST(RecordStore, ALongReadReportsItsCountAndCanBeStopped) {
  Opened db(withDeletions(20000));
  RecordStore store(*db.doc, db.codePage);
  std::vector<uint64_t> seen;
  // The callback returns true on its first report and false on its second, which stops the count.
  // Exactly two reports show that none follows the refusal.
  EXPECT_FALSE(store.countAll([&](uint64_t counted) {
    seen.push_back(counted);
    return seen.size() < 2;
  }));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_LT(seen[0], seen[1]);
  EXPECT_FALSE(store.complete());
  EXPECT_LT(store.counted(), 20000u);
  // What was counted stays, and counting goes on from there.
  EXPECT_EQ(store.record(store.counted() - 1), expected(store.counted() - 1));
  // Without a callback nothing stops the count, so it now runs to the end.
  EXPECT_TRUE(store.countAll());
  EXPECT_EQ(store.counted(), 20000u);
  EXPECT_EQ(store.record(19999), expected(19999));
}

TEST(RecordStore, ADamagedRecordEndsTheRecordsAndSaysWhere) {
  Opened db(test::damagedSecondRecord());
  RecordStore store(*db.doc, db.codePage);
  ASSERT_TRUE(store.countAll());
  EXPECT_TRUE(store.complete());
  ASSERT_TRUE(store.shortfall());
  EXPECT_EQ(store.counted(), 1u);
  // Record numbers start at 0, so 1 means the second record. One intact record precedes it, which
  // puts the damage exactly one record length in.
  EXPECT_EQ(store.shortfall()->record, 1u);
  EXPECT_EQ(store.shortfall()->offset, db.recordLength);
  EXPECT_EQ(store.record(0), (RecordCells{"first", "Red", "ok"}));

  Pager pager(store, {8, 5, 4});
  pager.resize(10, 80);
  ASSERT_TRUE(pager.end());
  // The shortfall takes a line of its own after the records: one good record and one message make
  // two lines, and end() puts the cursor on the message.
  EXPECT_EQ(pager.lineCount(), 2u);
  EXPECT_EQ(pager.cursor(), 1u);
  EXPECT_TRUE(pager.isShortfallLine(1));
  EXPECT_FALSE(pager.isShortfallLine(0));
}

TEST(RecordStore, EveryShortfallOfTheExportIsTheLastLineInItsWords) {
  // Five bytes do not even fill the eight-byte NAME, so the data ends inside this record.
  const std::vector<uint8_t> cut = {'A', 'd', 'a', ' ', 'L'};
  struct Case {
    const char* what;
    std::function<testing::DamagedDatabaseBuilder()> make;
    std::optional<ReadResult::Reason> reason;  // none: no line of its own
    const char* words;
  } cases[] = {
      {"a record cut short",
       [&] {
         testing::DamagedDatabaseBuilder db;  // no end mark before the cut record
         db.text("NAME", 8);
         db.number("N", 4);
         for (int i = 0; i < 3; ++i) db.row({"R" + std::to_string(i), i});
         db.rawRecord(cut);
         return db;
       },
       ReadResult::Reason::CutRecord, "a record cut short, 5 of its "},
      {"a damaged record",
       [] { return testing::DamagedDatabaseBuilder(test::damagedSecondRecord()); },
       ReadResult::Reason::Damaged, "damaged record at offset "},
      {"an end mark", [] { return testing::DamagedDatabaseBuilder(test::numbered(3)); },
       std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const testing::DamagedDatabaseBuilder built = c.make();
    Opened db(built);
    RecordStore store(*db.doc, db.codePage);
    ASSERT_TRUE(store.countAll());
    Pager pager(store, {8, 5});
    // A shortfall adds one line to the records counted: three good rows before the cut record give
    // four lines. A file that stops at its end mark gets no extra line.
    EXPECT_EQ(pager.lineCount(), store.counted() + (c.reason ? 1 : 0)) << c.what;
    if (!c.reason) {
      EXPECT_FALSE(store.shortfall()) << c.what;
      EXPECT_EQ(store.shortfallMessage("DB.DBA", {}), "");
      continue;
    }
    ASSERT_TRUE(store.shortfall()) << c.what;
    EXPECT_EQ(store.shortfall()->result.reason, *c.reason) << c.what;
    EXPECT_TRUE(pager.isShortfallLine(store.counted()));
    // The export's message for the same read.
    Opened again(built);
    // A second, freshly opened document is read straight through, independently of what the store
    // has done. This sink only counts rows, and returns true so that the read continues until it
    // fails by itself.
    struct Discard : RowSink {
      uint64_t rows = 0;
      bool row(const Row&) override { return ++rows, true; }
    } sink;
    const ReadResult r = again.doc->read(sink);
    ReadContext context;
    context.database = "DB.DBA";
    context.activity = "view";
    context.rowsRead = sink.rows;
    const std::string message = store.shortfallMessage("DB.DBA", {});
    // Comparing whole messages keeps the viewer's wording tied to the document's own; the check
    // after it makes sure the wording is the one meant for this case.
    EXPECT_EQ(message, again.doc->shortfallMessage(r, context)) << c.what;
    EXPECT_NE(message.find(c.words), std::string::npos) << message;
  }
}

TEST(RecordStore, EmptyTable) {
  maker::DatabaseBuilder empty;
  empty.text("NAME", 4);
  Opened db(empty);
  RecordStore store(*db.doc, db.codePage);
  Pager pager(store, {4});
  pager.resize(10, 80);
  EXPECT_TRUE(pager.end());
  EXPECT_EQ(pager.lineCount(), 0u);
  EXPECT_EQ(pager.cursor(), 0u);
  EXPECT_TRUE(store.complete());
  // Starts out true so that the test proves find clears the flag, and does not merely leave it
  // alone.
  bool interrupted = true;
  EXPECT_FALSE(store.find("x", 0, true, {}, interrupted));
  EXPECT_FALSE(interrupted);
}

TEST(RecordStore, FindsForwardPastTheFrontierAndBackward) {
  Opened db(withDeletions(5000));
  RecordStore store(*db.doc, db.codePage, 256, 2);
  bool interrupted = true;
  EXPECT_EQ(store.find("R4321", 0, true, {}, interrupted), 4321u);
  EXPECT_FALSE(interrupted);
  // A forward search counts records as it goes and stops soon after the match, so the count has
  // passed 4321 without reaching the end.
  EXPECT_GT(store.counted(), 4321u);
  EXPECT_FALSE(store.complete());
  // A match in the record the search starts from is not found again.
  EXPECT_EQ(store.find("R4321", 4321, true, {}, interrupted), std::nullopt);
  EXPECT_TRUE(store.complete());
  // The text may match part of a cell: R12 is found in R12, R120 to R129 and R1200 to R1299. Going
  // backward the nearest match wins, so 4999 leads to 1299, and 1200, itself excluded, leads to
  // 129.
  EXPECT_EQ(store.find("R12", 4999, false, {}, interrupted), 1299u);
  EXPECT_EQ(store.find("R12", 1200, false, {}, interrupted), 129u);
  EXPECT_EQ(store.find("R0", 1, false, {}, interrupted), 0u);
  // Nothing lies before record 0, so a backward search from there ends without a match.
  EXPECT_EQ(store.find("R0", 0, false, {}, interrupted), std::nullopt);
  EXPECT_EQ(store.find("gone", 0, true, {}, interrupted), std::nullopt);  // deleted records
  EXPECT_FALSE(interrupted);
}

TEST(RecordStore, ASearchCanBeStopped) {
  Opened db(withDeletions(20000));
  RecordStore store(*db.doc, db.codePage, 256, 2);
  bool interrupted = false;
  // Refusing the first progress report ends the search. The result is empty just as for text that
  // does not occur, and only the flag tells the two apart.
  EXPECT_EQ(store.find(
                "nowhere", 0, true, [](uint64_t) { return false; }, interrupted),
            std::nullopt);
  EXPECT_TRUE(interrupted);
  EXPECT_FALSE(store.complete());
}

TEST(RecordStore, ADataFileCutShortWhileViewedLosesOnlyWhatIsGone) {
  const auto dir = test::freshDirectory("view_cut_short");
  const auto files = withDeletions(2000).writeTo(dir, "CUT.DBA");
  const auto codePage = CodePage::load("cp437");
  Document doc = Document::open(filter(), files.definition);
  RecordStore store(doc, codePage, 256, 1);
  ASSERT_TRUE(store.countAll());
  ASSERT_EQ(store.record(1999), expected(1999));
  // Halving the file after a full count leaves the store with a count and an index that point past
  // the new end.
  std::filesystem::resize_file(files.data, std::filesystem::file_size(files.data) / 2);
  // Whatever is asked for, records that can still be read come back right
  // and the rest come back empty.
  for (uint64_t n : {1500u, 1100u, 10u, 1999u}) {
    const RecordCells& cells = store.record(n);
    // Empty is an accepted answer for any of these records, but text belonging to another record
    // is not.
    if (!cells.empty()) {
      EXPECT_EQ(cells, expected(n)) << n;
    }
  }
  EXPECT_TRUE(store.record(1999).empty());
  // The store has to lower its count once it finds the data gone, while records near the start
  // stay readable.
  EXPECT_LT(store.counted(), 2000u);
  EXPECT_EQ(store.record(10), expected(10));
}

TEST(Pager, MovesLikeAPager) {
  Opened db(withDeletions(1000));
  RecordStore store(*db.doc, db.codePage);
  Pager pager(store, {12, 11});
  // Ten lines of records are visible, which is the page size behind all the positions below.
  pager.resize(10, 80);

  ASSERT_TRUE(pager.pageDown());
  EXPECT_EQ(pager.top(), 10u);
  EXPECT_EQ(pager.cursor(), 10u);
  ASSERT_TRUE(pager.moveBy(3));
  EXPECT_EQ(pager.cursor(), 13u);
  pager.pageUp();
  EXPECT_EQ(pager.top(), 0u);
  EXPECT_EQ(pager.cursor(), 3u);
  ASSERT_TRUE(pager.moveBy(-10));
  EXPECT_EQ(pager.cursor(), 0u);

  ASSERT_TRUE(pager.end());
  EXPECT_EQ(pager.cursor(), 999u);
  EXPECT_EQ(pager.top(), 990u);  // the last page is full
  ASSERT_TRUE(pager.pageDown());
  EXPECT_EQ(pager.top(), 990u);
  EXPECT_EQ(pager.cursor(), 999u);

  // Going to a record puts it on the top line, unless that would leave the last page partly empty:
  // with 1000 records the top never passes 990.
  ASSERT_TRUE(pager.goTo(500));
  EXPECT_EQ(pager.top(), 500u);
  EXPECT_EQ(pager.cursor(), 500u);
  ASSERT_TRUE(pager.goTo(5000));  // past the end: the last record
  EXPECT_EQ(pager.cursor(), 999u);
  EXPECT_EQ(pager.top(), 990u);

  // Scrolling moves the window, not the cursor. The window now shows 987 to 996, so a cursor at
  // 999 is pulled back to its last line.
  ASSERT_TRUE(pager.scrollBy(-3));
  EXPECT_EQ(pager.top(), 987u);
  EXPECT_EQ(pager.cursor(), 996u);  // kept on screen
  pager.home();
  EXPECT_EQ(pager.top(), 0u);
  EXPECT_EQ(pager.cursor(), 0u);

  // A smaller window keeps the cursor on it.
  ASSERT_TRUE(pager.goTo(50));
  // The cursor is now on the bottom line of the window 50 to 59. With four lines left, the top has
  // to move to 56 to keep 59 visible.
  ASSERT_TRUE(pager.moveBy(9));
  pager.resize(4, 80);
  EXPECT_EQ(pager.cursor(), 59u);
  EXPECT_EQ(pager.top(), 56u);
}

TEST(Pager, KeepsTheFirstColumnAndScrollsTheOthers) {
  Opened db(withDeletions(10));
  RecordStore store(*db.doc, db.codePage);
  Pager pager(store, {10, 20, 20, 20});
  pager.resize(5, 52);
  // The first three columns take 50 of the 52 positions, which leaves no room for the fourth.
  EXPECT_EQ(pager.visibleColumns(), (std::vector<size_t>{0, 1, 2}));
  pager.columnBy(3);
  EXPECT_EQ(pager.column(), 3u);
  // Column 3 becomes visible by dropping column 1; column 0 stays in place because it is fixed.
  EXPECT_EQ(pager.visibleColumns(), (std::vector<size_t>{0, 2, 3}));
  pager.columnBy(-2);
  EXPECT_EQ(pager.visibleColumns(), (std::vector<size_t>{0, 1, 2}));
  // Moving left past the first column stops at 0.
  pager.columnBy(-5);
  EXPECT_EQ(pager.column(), 0u);
  // A column wider than the window is still shown, cut at its edge.
  pager.resize(5, 15);
  pager.columnBy(2);
  EXPECT_EQ(pager.visibleColumns(), (std::vector<size_t>{0, 2}));
}

TEST(CellText, FitsTextToItsColumns) {
  // The C library decodes multibyte characters according to LC_CTYPE, so the UTF-8 cases need this
  // locale.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  // The ellipsis takes one position and a wide character two. In three positions one wide
  // character and the ellipsis fit; in two, the wide character would leave no room for the
  // ellipsis, so the ellipsis and a padding space remain. The control character case is split into
  // two literals because the b would otherwise be read as part of the hex escape.
  struct Case {
    std::string text;
    size_t width;
    std::string fitted;
  } cases[] = {
      {"abc", 5, "abc  "},
      {"abcde", 5, "abcde"},
      {"abcdef", 4, "abc\xE2\x80\xA6"},
      {"M\xC3\xBCller", 4, "M\xC3\xBCl\xE2\x80\xA6"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 3, "\xE6\x97\xA5\xE2\x80\xA6"},  // two wide characters
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4, "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"\xE6\x97\xA5x", 2, "\xE2\x80\xA6 "},  // a wide one that cannot fit before the cut
      {"a\x01"
       "b",
       3, "a?b"},              // control characters
      {"\xFF\xC3", 3, "?? "},  // bytes that are not UTF-8
      {"", 2, "  "},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitCell(c.text, c.width), c.fitted) << c.text << " in " << c.width;
    if (c.width > 0) {
      // Cut or padded, a cell must fill its width exactly, or the columns after it would shift.
      EXPECT_EQ(displayWidth(fitCell(c.text, c.width)), c.width) << c.text;
    }
  }
}

}  // namespace
}  // namespace zuved::cli::view
