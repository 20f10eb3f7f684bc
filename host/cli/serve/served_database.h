// One database as the server reads it: opened once, its live records
// indexed by one read through them (a position every few hundred records),
// so that a page of rows anywhere in the table is read from the nearest
// indexed position. The index is kept while the host library says the files
// are the database it indexed, and built again when they are not.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog.h"
#include "zuved/code_page.h"
#include "zuved/document.h"
#include "zuved/filter_library.h"

namespace zuved::cli::serve {

// A request that cannot be answered now, though it may be later: the
// database changed under the read, or the server is stopping.
class Conflict : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What one full read of the database found.
struct LiveIndex {
  static constexpr uint64_t kStride = 256;  // live records per position
  std::vector<ZuvedPosition> positions;     // [b]: where record b * kStride is read from
  uint64_t total = 0;                       // live records read
  zuved::ReadResult result;                 // how the read ended
  zuved::DatabaseIdentity identity;         // of the database indexed
};

// What the page shows of a database beside its rows.
struct DatabaseSummary {
  std::vector<zuved::Column> columns;
  std::vector<std::string> names;  // the columns as the JSON export names them
  uint64_t total = 0;
  // The words of the export when reading falls short of the table, and its
  // warnings (records after the end mark, a lenient open's changes).
  std::string shortfall;
  std::vector<std::string> warnings;
  std::string reason;  // how reading ended: "end-of-file", "end-mark", ...
};

struct RowsPage {
  std::vector<std::string> names;  // the columns, as in DatabaseSummary
  std::string rows;                // JSON arrays: "[[...],[...]]"
  uint64_t total = 0;
};

struct FindRequest {
  size_t column = 0;
  bool equals = false;  // else contains
  bool ignoreCase = false;
  std::string value;  // UTF-8, as the page shows values
  uint64_t from = 0;  // the first record looked at
  std::chrono::steady_clock::time_point deadline;
};
struct FindResult {
  std::optional<uint64_t> found;
  uint64_t searched = 0;  // records before this one were looked at
};

class ServedDatabase {
 public:
  // `names`: the code page of names in messages, which must outlive it.
  ServedDatabase(std::shared_ptr<const zuved::FilterLibrary> filter, CatalogEntry entry,
                 bool lenient, const CodePage& names, const std::atomic<bool>& stopping);

  // Each throws zuved::Error when the database cannot be opened.
  DatabaseSummary summary(const CodePage& page);
  // Rows offset..offset+limit-1, read from one index.
  RowsPage rows(uint64_t offset, uint64_t limit, const CodePage& page);
  // Reads on a document of its own, so that pages are read meanwhile.
  FindResult find(const FindRequest& request, const CodePage& page);

  const CatalogEntry& entry() const noexcept { return entry_; }

 private:
  zuved::OpenOptions openOptions() const;
  // The index of the database as it is now, built again when it changed.
  // Called with lock_ held.
  void refresh();
  void build();
  // The columns as the JSON export names them.
  std::vector<std::string> namesOf(const CodePage& page) const;

  std::shared_ptr<const zuved::FilterLibrary> filter_;
  CatalogEntry entry_;
  bool lenient_;
  const CodePage& names_;
  const std::atomic<bool>& stopping_;
  std::mutex lock_;
  std::optional<zuved::Document> doc_;
  std::shared_ptr<const LiveIndex> index_;
};

}  // namespace zuved::cli::serve
