// read_ending.cpp - why a read ended, and the one message that tells a user
// why it fell short.
#include "read_ending.h"

#include <sys/stat.h>

#include <cstdio>

#include "database_format.h"

namespace zuved {
namespace detail {
namespace {

// The data file's size now, or -1 when it has gone.
int64_t sizeNow(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace

void explainEnd(ReadResult& r, const DataFileProbe& probe) {
  using Reason = ReadResult::Reason;
  r.recordLength = probe.recordLength;
  r.dataSize = probe.size;
  if (r.end == ReadResult::End::Stopped) {
    r.reason = Reason::Stopped;
    return;
  }
  if (r.end == ReadResult::End::Damaged) {
    r.reason = r.definitionEnded ? Reason::DefinitionEnded : Reason::Damaged;
    return;
  }
  // A data file cut short while it was read ends the data early, and what
  // was read would pass for the whole table.
  if (!probe.path.empty()) {
    const int64_t now = sizeNow(probe.path);
    if (now < static_cast<int64_t>(probe.size)) {
      r.reason = Reason::DataFileChanged;
      r.dataSizeAtEnd = now;
      return;
    }
  }
  if (r.stopOffset >= probe.size) {
    r.reason = Reason::EndOfFile;
    return;
  }
  r.statusByte = static_cast<int16_t>(
      probe.service != nullptr ? probe.service->readResolvedByte(r.stopOffset) : -1);
  if (r.statusByte >= 0 && format::statusEndsData(static_cast<uint8_t>(r.statusByte))) {
    r.reason = Reason::EndMark;
    return;
  }
  // The record's own bytes were there: what it needed from the definition
  // file was not.
  if (r.definitionEnded) {
    r.reason = Reason::DefinitionEnded;
    return;
  }
  const uint64_t left = probe.size - r.stopOffset;
  r.reason = probe.recordLength > left ? Reason::CutRecord : Reason::Unreadable;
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
  }
  return "damaged";
}

}  // namespace zuved
