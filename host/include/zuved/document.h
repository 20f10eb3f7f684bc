// One open database, driven through the filter in the order it expects.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuved/code_page.h"
#include "zuved/database_identity.h"
#include "zuved/examine/facts.h"
#include "zuved/filter_library.h"
#include "zuved/host_files.h"
#include "zuved/lenient_open.h"
#include "zuved/value.h"

namespace zuved {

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
  // Why reading ended, told from the data file itself where the filter
  // says only that the data ended.
  enum class Reason : uint8_t {
    Stopped,            // the sink asked to stop
    EndMark,            // a record whose status byte ends the data
    EndOfFile,          // the data file ends after its last whole record
    CutRecord,          // the data file ends inside a record
    Unreadable,         // whole records are left that the filter does not read
    Damaged,            // a record failed part-way (damagedValues of it arrived)
    DefinitionEnded,    // a choice text or mask lies past the definition file's end
    DataFileChanged,    // the data file changed or went while it was read
    PastPositionLimit,  // records are left past where a reading position reaches
  };
  End end = End::EndOfData;
  Reason reason = Reason::EndOfFile;
  uint32_t records = 0;          // records delivered by this read
  uint32_t recordCount = 0;      // the filter's count since the open
  uint32_t stopOffset = 0;       // where the next scan would begin; for a
                                 // damaged record, that record's offset
  uint32_t damagedValues = 0;    // values of the damaged record that arrived
  bool definitionEnded = false;  // the definition file ended under a read
                                 // (a choice text or a mask cut short)
  int16_t statusByte = -1;       // at stopOffset, when reading ended there
                                 // with bytes left: -1 when not read
  uint32_t recordLength = 0;     // of the data file's records; 0 unknown
  uint64_t dataSize = 0;         // of the data file when it was opened
  int64_t dataSizeAtEnd = -1;    // DataFileChanged: its size then, -1 gone
  // EndMark: whole records after the end mark whose status byte reads as
  // live, which no reader reaches.
  uint64_t liveAfterEndMark = 0;

  // Whether the rows read are the whole table, up to where the read was
  // asked to stop.
  bool complete() const noexcept {
    return reason == Reason::Stopped || reason == Reason::EndMark || reason == Reason::EndOfFile;
  }
};

// A word for each reason, for scripts and logs: "end-mark", "cut-record", ...
const char* reasonWord(ReadResult::Reason reason) noexcept;

// Who is reading, for the message that tells why a read fell short.
struct ReadContext {
  std::string database;            // as the user named it
  std::string activity = "read";   // what the data file changed during
  std::vector<std::string> names;  // the columns' names as shown (UTF-8)
  uint64_t rowsRead = 0;           // rows the caller took
};

struct OpenOptions {
  OpenOptions() = default;
  OpenOptions(const CodePage* shownIn, DateRule dates = {}, bool parts = true)
      : names(shownIn), dateRule(dates), dateParts(parts) {}

  // The code page that field names in messages are shown through; null:
  // cp437.
  const CodePage* names = nullptr;
  // How the values of date columns name their days.
  DateRule dateRule;
  // Whether the values of date and time columns carry their parts
  // (Value::date, Value::seconds); a reader that shows them only as
  // delivered is spared reading them.
  bool dateParts = true;
  // The values of an empty text field (delivered as "") and of a digit
  // string that holds no digit (its layout filled with blanks) arrive as
  // null, for readers that load into databases where an empty text is no
  // value. Other roles are untouched (an empty choice text stays "").
  bool emptyAsNull = false;
  // Serve the filter the definition file with every field class it refuses
  // read as 0 (in memory: the file itself is never changed); what was
  // changed is Document::clearedFieldClasses(). Any other reason still
  // refuses.
  bool lenient = false;
  // How the caller's user asks for a lenient open ("--lenient",
  // "lenient=True"), named in the refusal of a file that it would open.
  std::string lenientName = "--lenient";
};

class Document {
 public:
  // Opens the database whose definition file is `definitionPath`. Throws
  // Error with a message naming the file; for a definition file the filter
  // refuses, the message gives the first reason found in the file (in the
  // bytes served, for a lenient open) and, where a lenient open would open
  // it, says so.
  static Document open(std::shared_ptr<const FilterLibrary> filter,
                       const std::filesystem::path& definitionPath,
                       const OpenOptions& options = {});
  // Opens `definitionName` out of a database held in memory; the service
  // must outlive the document.
  static Document open(std::shared_ptr<const FilterLibrary> filter, MemoryOpenService& database,
                       const std::string& definitionName, const OpenOptions& options = {});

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
  // Which file the data file was, and in what state, when it was opened:
  // every read that ends looks at it again and ends DataFileChanged when it
  // moved. Unset for a database in memory.
  const std::optional<FileIdentity>& dataFileIdentity() const noexcept;
  // Which database this is: the definition file's bytes and the data
  // file's identity, as this open found them.
  const DatabaseIdentity& identity() const noexcept;
  // For a later open of a database first opened as `first`: throws the
  // host library's Error (ErrorCode::DatabaseChanged, "... changed since it
  // was opened: ...") when this document reads another one.
  void requireSame(const DatabaseIdentity& first) const;
  // Throws the same Error when the files on disk are no longer the
  // database this document opened (nothing is read through the filter).
  void requireUnchangedOnDisk() const;
  // The length of the data file's records, as the definition file's field
  // table gives it; 0 when it gives none.
  uint32_t recordLength() const noexcept;
  // The definition file as the host library reads it by the format's own
  // description, apart from the filter: each field's record (type, class,
  // layout), name, choices and mask. Its fields are one per column when
  // hasFieldFacts(). For a lenient open: the bytes served to the filter.
  const examine::DefinitionFacts& definition() const noexcept;
  bool hasFieldFacts() const noexcept;
  // What a lenient open changed in the definition file it served (nothing
  // for any other open): for lenientWarning.
  const ClearedFieldClasses& clearedFieldClasses() const noexcept;

  // Why `result`, a read of this document, fell short, with the rows read
  // and the places: empty when the read is complete.
  std::string shortfallMessage(const ReadResult& result, const ReadContext& context) const;

  // For a read the sink stopped, once the caller is done reading: makes it
  // DataFileChanged when the data file was rewritten, replaced or cut since
  // the open (every other ending is looked at by the read itself). False
  // when it is unchanged.
  bool checkUnchanged(ReadResult& result) const;
  // What a complete read should still be told: live-looking records after
  // the end mark that ended it. Empty when there is nothing to tell.
  std::string endMarkWarning(const ReadResult& result, const ReadContext& context) const;

  // Streams records from the current position until the data ends, the
  // sink says stop, or a record is damaged. No allocation per value.
  ReadResult read(RowSink& sink);

  // Delivers the record at `offset` (or the first live one after it) and
  // nothing else. A record delivered whole ends the call as Stopped.
  ReadResult readAt(uint32_t offset, RowSink& sink);

  // How the values of date columns name their days from the next read on
  // (the open's OpenOptions::dateRule until then).
  void setDateRule(const DateRule& rule);
  const DateRule& dateRule() const noexcept;
  // Whether empty values are null (OpenOptions::emptyAsNull) from the next
  // read on.
  void setEmptyAsNull(bool emptyAsNull);
  bool emptyAsNull() const noexcept;

  ZuvedPosition position() const;
  void setPosition(const ZuvedPosition& position);

 private:
  // What the document holds, the host library's own (document_state.h).
  struct State;
  explicit Document(std::unique_ptr<State> impl);
  // The opens themselves; open() adds what a lenient open would do to a
  // refusal.
  static Document openOnDisk(std::shared_ptr<const FilterLibrary> filter,
                             const std::filesystem::path& definitionPath,
                             const OpenOptions& options);
  static Document openInMemory(std::shared_ptr<const FilterLibrary> filter,
                               MemoryOpenService& database, const std::string& definitionName,
                               const OpenOptions& options);
  std::unique_ptr<State> impl_;
};

}  // namespace zuved
