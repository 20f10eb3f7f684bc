// document_read.cpp - a document's reads: begun where it stands, driven through the filter and
// ended with why they ended.
#include "document_state.h"

namespace zuved {

// Runs the filter over the records and reports how the run ended. read and readAt share one
// sequence: note delivered, beginRead, one filter call that sends values back through the output
// routines, then finishRead. delivered is not reset between reads, so a read's own count is a
// difference: 100 before and 130 after make 30 records.
void Document::State::beginRead(RowSink& s) {
  sink = &s;
  pastEndBefore = service != nullptr ? service->definitionReadsPastEnd() : 0;
  stop = false;
  lastKind = 0;
  damagedValues = 0;
  record.discard();
}

ReadResult Document::State::finishRead(uint32_t deliveredBefore) {
  // Cleared before anything can throw, so the State does not keep a pointer to the caller's sink
  // after the read.
  sink = nullptr;
  const bool definitionEnded =
      service != nullptr && service->definitionReadsPastEnd() > pastEndBefore;
  if (pending) {
    // pending is emptied before the rethrow; left set, it would make the next read throw the same
    // exception again.
    auto p = pending;
    pending = nullptr;
    std::rethrow_exception(p);
  }
  ReadResult r;
  r.definitionEnded = definitionEnded;
  r.records = delivered - deliveredBefore;
  ZuvedPosition pos{};
  e->getData(&pos, ctx);
  r.recordCount = pos.recordCount;
  r.stopOffset = pos.recordPos;
  // A last boundary of this kind outranks damaged values: such a read ends as Stopped, and its
  // damaged count is not copied into the result.
  if (lastKind == ZUVED_BOUNDARY_RECORD) {
    r.end = ReadResult::End::Stopped;
  } else if (damagedValues > 0) {
    r.end = ReadResult::End::Damaged;
    r.damagedValues = damagedValues;
  } else {
    r.end = ReadResult::End::EndOfData;
  }
  // The filter may have resolved the data file again during the read. These fields are refreshed
  // before probe copies them, while identity keeps what the open found, for requireUnchangedOnDisk
  // to compare with.
  if (service != nullptr && !service->lastResolvedPath().empty()) {
    dataPath = service->lastResolvedPath();
    dataSize = service->lastResolvedSize();
    dataIdentity = service->lastResolvedIdentity();
  }
  detail::explainEnd(r, probe());
  return r;
}

detail::DataFileProbe Document::State::probe() const {
  detail::DataFileProbe p;
  p.path = memory != nullptr ? std::string() : dataPath;
  p.size = dataSize;
  p.identity = dataIdentity;
  p.recordLength = definition.recordLength > 0 ? static_cast<uint32_t>(definition.recordLength) : 0;
  p.service = service;
  return p;
}

ReadResult Document::read(RowSink& sink) {
  const uint32_t before = impl_->delivered;
  impl_->beginRead(sink);
  impl_->e->streamRead(impl_->charFile, impl_->ctx);
  return impl_->finishRead(before);
}

ReadResult Document::readAt(uint32_t offset, RowSink& sink) {
  const uint32_t before = impl_->delivered;
  impl_->beginRead(sink);
  impl_->e->streamReadRecord(impl_->charFile, offset, impl_->ctx);
  return impl_->finishRead(before);
}

bool Document::checkUnchanged(ReadResult& result) const {
  // Only a read that ended as Stopped is probed afresh; for the others the reason already found
  // gives the answer, and true means unchanged.
  if (result.reason != ReadResult::Reason::Stopped)
    return result.reason != ReadResult::Reason::DataFileChanged;
  return !detail::markChanged(result, impl_->probe());
}

ZuvedPosition Document::position() const {
  ZuvedPosition pos{};
  impl_->e->getData(&pos, impl_->ctx);
  return pos;
}

void Document::setPosition(const ZuvedPosition& position) {
  impl_->e->setData(&position, impl_->ctx);
}

}  // namespace zuved
