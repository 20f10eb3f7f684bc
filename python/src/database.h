// database.h - one open database as the extension module's Database object: its opens, what it
// tells of itself, and its reads into columns.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame_builder.h"
#include "frame_parts.h"
#include "zuved/code_page.h"
#include "zuved/host.h"

namespace zuved::python {

class Filter {
 public:
  explicit Filter(const std::string& path) : library(zuved::FilterLibrary::load(path)) {}
  std::shared_ptr<const zuved::FilterLibrary> library;
};

struct ReadOptions {
  std::string encoding = "cp437";
  std::optional<std::vector<std::string>> columns;
  std::optional<uint64_t> limit;
  bool isoDates = true;
  std::string dateOrder = "mdy";
  int centuryPivot = zuved::kDefaultCenturyPivot;
  bool oneRecord = false;  // the next record's values, for iteration
  std::string database;    // as the caller named it, for messages
  unsigned threads = 0;    // 0: one per core (a read with a limit: as --threads)
  // A range of record slots [firstRecord, firstRecord + recordSlots) (to
  // the end without recordSlots), read as that part of the table's read.
  std::optional<uint32_t> firstRecord;
  std::optional<uint32_t> recordSlots;
  // Records delivered before this read (a read in pieces, or the ranges
  // before this one), so that messages count records from where the
  // reading began.
  uint64_t rowsBefore = 0;
  uint32_t pieceRecords = 0;  // records per piece a thread reads; 0: chosen
  bool emptyAsNull = false;   // empty texts and digit strings without a digit as None
};

// A code page by name, refused as Python's ValueError.
zuved::CodePage loadCodePage(const std::string& name);

// One open database. Every use of the document holds `lock_`, taken only
// after the interpreter's lock is given up, so that two Python threads that
// share an object take turns instead of racing or deadlocking.
class Database {
 public:
  // ---- Opens and what the database tells of itself (database.cpp) ----------

  // Errors carry the command's messages; `encoding` shows the names in
  // them. `lenient`: field classes the filter refuses are read as 0.
  static std::unique_ptr<Database> openPath(const Filter& filter, const std::string& path,
                                            const std::string& encoding, bool lenient);
  static std::unique_ptr<Database> openMemory(const Filter& filter, const pybind11::dict& files,
                                              const std::string& name, const std::string& encoding,
                                              bool lenient);
  // Which database this is, as bytes that requireSame takes back.
  pybind11::bytes identity() const;
  // For an open of a database that an earlier open (in another process,
  // perhaps) found as `identity`: raises DatabaseChangedError when this is
  // another one; every later read of this object compares with that one.
  void requireSame(const pybind11::bytes& identity);
  // The data file cut where records begin into ranges of about
  // `bytesPerRange` bytes: (first record slot, slots, or None for the rest).
  pybind11::list planRanges(uint64_t bytesPerRange) const;
  // The lenient open's warning, naming the database as the caller did;
  // None when nothing was changed.
  pybind11::object lenientWarning(const std::string& database) const;
  pybind11::dict info() const;
  pybind11::list columns(const std::string& encoding) const;
  pybind11::tuple position();
  void seek(const std::pair<uint32_t, uint32_t>& position);

  // ---- Reads (database_read.cpp) --------------------------------------------

  pybind11::dict read(const ReadOptions& options);
  // The live records a read from the first one delivers, counted by a read
  // of no columns under the document's lock; the position is left where it
  // was, whatever another thread does with this object.
  uint64_t countRecords(unsigned threadsWanted);

 private:
  Database() = default;

  // The field records describe the columns only when there is one per
  // column.
  const std::vector<zuved::examine::FieldFacts>& fields() const;
  uint32_t recordLength() const { return document_->recordLength(); }
  // Names in messages through `names`; a refusal that a lenient open would
  // read names the keyword that asks for it.
  static zuved::OpenOptions openOptions(const zuved::CodePage* names, bool lenient);

  // The bytes the code page could not map, None where there are none;
  // records counted from `rowsBefore` on.
  static void putUnmapped(pybind11::dict& out, const zuved::UnmappedBytes& found,
                          const zuved::ReadContext& context, uint64_t rowsBefore);
  // From the document's position on, on this thread.
  zuved::ReadResult readHere(FrameBuilder& builder, std::optional<uint64_t> limit);
  // How a read ended and what it is told by, from `result`.
  void describeEnd(pybind11::dict& out, const zuved::ReadResult& result,
                   const zuved::ReadContext& context) const;
  // Opens the database again for a reading thread, with this document's
  // date rule; the range reader refuses one that is not this database.
  std::function<zuved::Document()> opener() const;
  // The range reader's options for a read in parts, or nullopt when the
  // read is not one: a read from where the document stands on several
  // threads without a limit, or a range of record slots.
  std::optional<zuved::ParallelReadOptions> partsRequest(const ReadOptions& options,
                                                         const ZuvedPosition& at) const;
  // A read in parts (see partsRequest); the document is left where the
  // read ended.
  std::optional<pybind11::dict> readInParts(const ReadOptions& options,
                                            const std::vector<ColumnPlan>& plan,
                                            const zuved::CodePage& codePage,
                                            const zuved::DateRule& rule,
                                            zuved::ReadContext& context);
  pybind11::dict partsDict(PartsRead& read, const std::vector<ColumnPlan>& plan,
                           const zuved::CodePage& codePage, uint64_t rowsBefore,
                           zuved::ReadContext& context) const;
  // From `at` on, on `threads` threads, each with a document of its own;
  // the document is left where one read of it would have left it.
  zuved::ReadResult readInParallel(FrameBuilder& builder, unsigned threads,
                                   std::optional<uint64_t> limit, const ZuvedPosition& at);

  std::shared_ptr<const zuved::FilterLibrary> filter_;
  // Declared before the document, which reads through it until destroyed.
  std::unique_ptr<zuved::MemoryOpenService> memory_;
  std::optional<zuved::Document> document_;
  bool lenient_ = false;    // how the document was opened, for the parallel read's own opens
  std::string memoryName_;  // the definition file's name among the files in memory
  // The database as first opened (here, or in the process that gave its
  // identity): every later open of it must be the same.
  zuved::DatabaseIdentity identity_;
  std::mutex lock_;
};

}  // namespace zuved::python
