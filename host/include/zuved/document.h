// One open database, driven through the filter in the order it expects.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "zuved/filter_library.h"
#include "zuved/host_files.h"
#include "zuved/value.h"

namespace zuved {

namespace detail {
struct DocumentState;
}

// Receives the records of a document, one whole record at a time.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Return false to stop reading after this record.
  virtual bool row(const Row& row) = 0;
};

struct ReadResult {
  enum class End : uint8_t {
    EndOfData,  // the data ended (end mark, end of file, unreadable record)
    Stopped,    // the sink asked to stop
    Damaged,    // a record failed after some of its values had arrived
  };
  End end = End::EndOfData;
  uint32_t records = 0;          // records delivered by this read
  uint32_t recordCount = 0;      // the filter's count since the open
  uint32_t stopOffset = 0;       // where the next scan would begin; for a
                                 // damaged record, that record's offset
  uint32_t damagedValues = 0;    // values of the damaged record that arrived
  bool definitionEnded = false;  // the definition file ended under a read
                                 // (a choice text or a mask cut short)
};

class Document {
 public:
  // Opens the database whose definition file is `definitionPath`. Throws
  // Error with a message naming the file.
  static Document open(std::shared_ptr<const FilterLibrary> filter,
                       const std::filesystem::path& definitionPath);
  // Opens `definitionName` out of a database held in memory; the service
  // must outlive the document.
  static Document open(std::shared_ptr<const FilterLibrary> filter, MemoryOpenService& database,
                       const std::string& definitionName);

  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  const std::vector<Column>& columns() const noexcept;
  const FilterInfo& filterInfo() const noexcept;
  // The definition file as opened, and the data file as the open service
  // resolved it (empty for a database in memory).
  const std::string& definitionPath() const noexcept;
  const std::string& dataPath() const noexcept;
  uint64_t dataFileSize() const noexcept;
  // The length of the data file's records, as the definition file's field
  // table gives it (read again from the file); 0 when it gives none.
  uint32_t recordLength() const;

  // Streams records from the current position until the data ends, the
  // sink says stop, or a record is damaged. No allocation per value.
  ReadResult read(RowSink& sink);

  // Delivers the record at `offset` (or the first live one after it) and
  // nothing else. A record delivered whole ends the call as Stopped.
  ReadResult readAt(uint32_t offset, RowSink& sink);

  ZuvedPosition position() const;
  void setPosition(const ZuvedPosition& position);

 private:
  explicit Document(std::unique_ptr<detail::DocumentState> impl);
  std::unique_ptr<detail::DocumentState> impl_;
};

}  // namespace zuved
