// read_ending.cpp - why a read ended, and the one message that tells a user
// why it fell short.
#include "read_ending.h"

#include <algorithm>
#include <vector>

#include "database_format.h"
#include "zuved/read_limits.h"

namespace zuved {
namespace detail {
namespace {

// Whole records after the end mark at `endMark` whose status byte reads as
// live, counted as the check counts them; read a block of records at a time.
uint64_t liveAfter(uint64_t endMark, const DataFileProbe& probe) {
  const uint32_t length = probe.recordLength;
  if (length == 0 || probe.service == nullptr) return 0;
  const uint64_t perBlock = std::max<uint64_t>(1, (1u << 20) / length);
  std::vector<unsigned char> block(static_cast<size_t>(perBlock * length));
  uint64_t live = 0;
  for (uint64_t offset = endMark + length; offset + length <= probe.size;) {
    const uint64_t wanted = std::min<uint64_t>(block.size(), probe.size - offset);
    const size_t got = probe.service->readResolved(offset, block.data(), wanted);
    const size_t whole = got / length;
    if (whole == 0) break;
    for (size_t r = 0; r < whole; ++r)
      if (format::statusLive(block[r * length])) ++live;
    offset += whole * length;
  }
  return live;
}

// Whether reading stopped at a whole record that does not lie within the
// positions the filter reaches (nor an end mark, which ends the data there
// whatever its position): such a record is not damaged, only out of reach.
bool pastPositionLimit(ReadResult& r, const DataFileProbe& probe) {
  const uint64_t length = std::max<uint32_t>(probe.recordLength, 1);
  if (uint64_t{r.stopOffset} + length <= kReadablePositionLimit) return false;
  if (r.stopOffset >= probe.size || probe.size - r.stopOffset < length) return false;
  const int status = probe.service != nullptr ? probe.service->readResolvedByte(r.stopOffset) : -1;
  if (status >= 0 && format::statusEndsData(static_cast<uint8_t>(status))) return false;
  r.statusByte = static_cast<int16_t>(status);
  return true;
}

}  // namespace

bool markChanged(ReadResult& r, const DataFileProbe& probe) {
  // In memory, or not known at the open: nothing to compare.
  if (probe.path.empty() || !probe.identity) return false;
  const std::optional<FileIdentity> now = identityOfPath(probe.path);
  const bool changed = !now || *now != *probe.identity;
  if (!changed) return false;
  r.reason = ReadResult::Reason::DataFileChanged;
  r.dataSizeAtEnd = now ? static_cast<int64_t>(now->size) : -1;
  return true;
}

void explainEnd(ReadResult& r, const DataFileProbe& probe) {
  using Reason = ReadResult::Reason;
  r.recordLength = probe.recordLength;
  r.dataSize = probe.size;
  // A read the sink stopped may be one step of many (a record at a time):
  // the caller that is done with it asks Document::checkUnchanged.
  if (r.end == ReadResult::End::Stopped) {
    r.reason = Reason::Stopped;
    return;
  }
  // A data file rewritten, replaced or cut while it was read gives rows
  // that would pass for the table: whatever else ended the read, that is
  // what it is told by.
  if (markChanged(r, probe)) return;
  if (pastPositionLimit(r, probe)) {
    r.reason = Reason::PastPositionLimit;
    return;
  }
  if (r.end == ReadResult::End::Damaged) {
    r.reason = r.definitionEnded ? Reason::DefinitionEnded : Reason::Damaged;
    return;
  }
  if (r.stopOffset >= probe.size) {
    r.reason = Reason::EndOfFile;
    return;
  }
  const uint64_t left = probe.size - r.stopOffset;
  r.statusByte = static_cast<int16_t>(
      probe.service != nullptr ? probe.service->readResolvedByte(r.stopOffset) : -1);
  // Fewer bytes than a record after the last whole one are a record cut
  // short, whatever their first byte: a status byte is read only from a
  // whole record, so they end the data without being an end mark.
  if (probe.recordLength > left) {
    r.reason = Reason::CutRecord;
    return;
  }
  if (r.statusByte >= 0 && format::statusEndsData(static_cast<uint8_t>(r.statusByte))) {
    r.reason = Reason::EndMark;
    r.liveAfterEndMark = liveAfter(r.stopOffset, probe);
    return;
  }
  // The record's own bytes were there: what it needed from the definition
  // file was not.
  r.reason = r.definitionEnded ? Reason::DefinitionEnded : Reason::Unreadable;
}

}  // namespace detail

const char* reasonWord(ReadResult::Reason reason) noexcept {
  using Reason = ReadResult::Reason;
  switch (reason) {
    case Reason::Stopped: return "stopped";
    case Reason::EndMark: return "end-mark";
    case Reason::EndOfFile: return "end-of-file";
    case Reason::CutRecord: return "cut-record";
    case Reason::Unreadable: return "unreadable-records";
    case Reason::Damaged: return "damaged";
    case Reason::DefinitionEnded: return "definition-ended";
    case Reason::DataFileChanged: return "data-file-changed";
    case Reason::PastPositionLimit: return "past-position-limit";
  }
  return "damaged";
}

}  // namespace zuved
