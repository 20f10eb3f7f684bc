// shortfall_message.cpp - the words for a read that fell short, the same for
// the command, the viewer and the Python package.
#include <cstdio>

#include "zuved/document.h"

namespace zuved {
namespace {

std::string records(uint64_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

std::string bytes(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

std::string Document::shortfallMessage(const ReadResult& r, const ReadContext& c) const {
  using Reason = ReadResult::Reason;
  const std::string data = dataPath().empty() ? c.database : dataPath();
  const std::string head = c.database + ": ";
  switch (r.reason) {
    case Reason::Stopped:
    case Reason::EndMark:
    case Reason::EndOfFile: return {};
    case Reason::DataFileChanged:
      return head + data + " changed during the " + c.activity + " (" + std::to_string(r.dataSize) +
             " bytes when opened, " +
             (r.dataSizeAtEnd < 0 ? std::string("gone")
                                  : std::to_string(r.dataSizeAtEnd) + " bytes") +
             " at the end), after " + records(c.rowsRead);
    case Reason::DefinitionEnded: {
      const size_t column = r.end == ReadResult::End::Damaged ? r.damagedValues : 0;
      return head + "the value of column \"" + (column < c.names.size() ? c.names[column] : "?") +
             "\" in the record at offset " + std::to_string(r.stopOffset) + " of " + data +
             " cannot be read: its choice text or digit mask lies past the end of the definition "
             "file " +
             definitionPath() + ", after " + records(c.rowsRead);
    }
    case Reason::Damaged:
      return head + "damaged record at offset " + std::to_string(r.stopOffset) + " of " + data +
             ", after " + records(r.recordCount) + "; " + std::to_string(r.damagedValues) +
             " of its values had been read";
    case Reason::CutRecord:
    case Reason::Unreadable: break;
  }
  const uint64_t left = r.dataSize - r.stopOffset;
  char status[16];
  std::snprintf(status, sizeof status, "0x%02x", r.statusByte < 0 ? 0 : r.statusByte);
  return head + "reading stopped at offset " + std::to_string(r.stopOffset) + " of " + data + " (" +
         std::to_string(r.dataSize) + " bytes), after " + records(c.rowsRead) + ": " + bytes(left) +
         " left that begin with status byte " + status + ", not an end mark: " +
         (r.reason == Reason::CutRecord ? "a record cut short, " + std::to_string(left) +
                                              " of its " + std::to_string(r.recordLength) + " bytes"
                                        : std::string("records that cannot be read"));
}

}  // namespace zuved
