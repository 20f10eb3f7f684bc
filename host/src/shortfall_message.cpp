// shortfall_message.cpp - the words for a read that fell short, the same for
// the command, the viewer and the Python package.
#include <cstdio>

#include "zuved/document.h"
#include "zuved/read_limits.h"

namespace zuved {
namespace {

// Words the message for a read that ended before the whole table was delivered, and the separate
// warning about live records behind an end mark. shortfallMessage picks the text by the read's
// reason: ends that are no shortfall give an empty string, most others return from their own case,
// and the two that leave unread bytes share the tail after the switch. An end mark is silent
// there, so endMarkWarning is where it can be reported.
std::string records(uint64_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

std::string bytes(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

std::string Document::shortfallMessage(const ReadResult& r, const ReadContext& c) const {
  using Reason = ReadResult::Reason;
  // Without a data path of its own, the document's data is named by the database name from the
  // context.
  const std::string data = dataPath().empty() ? c.database : dataPath();
  const std::string head = c.database + ": ";
  switch (r.reason) {
    case Reason::Stopped:
    case Reason::EndMark:
    case Reason::EndOfFile: return {};
    case Reason::DataFileChanged: {
      std::string sizes;
      // The negative size, a file that is gone, must be tested first: the cast to unsigned below
      // would turn it into a huge number.
      if (r.dataSizeAtEnd < 0)
        sizes = std::to_string(r.dataSize) + " bytes when opened, gone at the end";
      else if (static_cast<uint64_t>(r.dataSizeAtEnd) == r.dataSize)
        sizes = std::to_string(r.dataSize) +
                " bytes when opened and at the end, but rewritten or replaced";
      else
        sizes = std::to_string(r.dataSize) + " bytes when opened, " +
                std::to_string(r.dataSizeAtEnd) + " bytes at the end";
      return head + "the data file " + data + " changed during the " + c.activity + " (" + sizes +
             "), after " + records(c.rowsRead) + ": what was read may not be the table";
    }
    case Reason::DefinitionEnded: {
      // The count of values read before the damage is also the zero-based index of the column that
      // failed: after 2 good values it is names[2], the third column. Any other end takes column
      // 0, and an index past the names prints "?".
      const size_t column = r.end == ReadResult::End::Damaged ? r.damagedValues : 0;
      return head + "the value of column \"" + (column < c.names.size() ? c.names[column] : "?") +
             "\" in the record at offset " + std::to_string(r.stopOffset) + " of " + data +
             " cannot be read: its choice text or digit mask lies past the end of the definition "
             "file " +
             definitionPath() + ", after " + records(c.rowsRead);
    }
    case Reason::Damaged:
      // The count here is the result's recordCount, where the other reasons use the context's
      // rowsRead.
      return head + "damaged record at offset " + std::to_string(r.stopOffset) + " of " + data +
             ", after " + records(r.recordCount) + "; " + std::to_string(r.damagedValues) +
             " of its values had been read";
    case Reason::PastPositionLimit:
      return head + "reading stopped at offset " + std::to_string(r.stopOffset) + " of " + data +
             " (" + std::to_string(r.dataSize) + " bytes), after " + records(c.rowsRead) + ": " +
             bytes(r.dataSize - r.stopOffset) + " of records " + kReadablePositionWords +
             ", which no reader reaches";
    case Reason::CutRecord:
    case Reason::Unreadable: break;
  }
  // Only CutRecord and Unreadable get here. The difference is unsigned, so stopOffset must not
  // exceed dataSize.
  const uint64_t left = r.dataSize - r.stopOffset;
  const std::string where = head + "reading stopped at offset " + std::to_string(r.stopOffset) +
                            " of " + data + " (" + std::to_string(r.dataSize) + " bytes), after " +
                            records(c.rowsRead) + ": " + bytes(left) + " left";
  // With a stop at 1000, a size of 1030 and a record length of 100, this reads "30 of its 100
  // bytes".
  if (r.reason == Reason::CutRecord)
    return where + ", less than a whole record and no end mark: a record cut short, " +
           std::to_string(left) + " of its " + std::to_string(r.recordLength) + " bytes";
  char status[16];
  // A negative status byte is printed as 0x00.
  std::snprintf(status, sizeof status, "0x%02x", r.statusByte < 0 ? 0 : r.statusByte);
  return where + " that begin with status byte " + status +
         ", not an end mark: records that cannot be read";
}

std::string Document::endMarkWarning(const ReadResult& r, const ReadContext& c) const {
  if (r.reason != ReadResult::Reason::EndMark || r.liveAfterEndMark == 0) return {};
  const std::string data = dataPath().empty() ? c.database : dataPath();
  // Records are numbered from 1: offset 300 at length 100 is record 4. A zero length gives 0
  // instead of a division by zero.
  const uint64_t record = r.recordLength > 0 ? r.stopOffset / r.recordLength + 1 : 0;
  return c.database + ": the data ends at the end mark at offset " + std::to_string(r.stopOffset) +
         " of " + data + " (record " + std::to_string(record) + "), and " +
         records(r.liveAfterEndMark) + " after it " + (r.liveAfterEndMark == 1 ? "looks" : "look") +
         " live: no reader reaches " + (r.liveAfterEndMark == 1 ? "it" : "them") +
         "; zuved check " + c.database + " tells more";
}

}  // namespace zuved
