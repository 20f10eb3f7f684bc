// document_session.cpp - the host's side of one document's life.
#include "document_session.h"

#include <stdexcept>

#include "zuved/maker/data_file_name.h"

namespace zuved::testing {

// The session owns the calls around a document: the constructor opens the host file, allocates a
// context, wraps the file for the library and installs the recorder, so that output from the later
// calls is captured. The methods between then pass the same file and context to the library's
// entries, and the destructor takes it all down.
void serveDatabase(FakeFileSet& files, const maker::BuiltDatabase& db,
                   const std::string& definitionName) {
  files.add(definitionName, db.definition);
  files.add(maker::dataFileNameFor(definitionName), db.data);
}

DocumentSession::DocumentSession(FakeFileSet& files, OutputRecorder& recorder,
                                 const std::string& definitionName, const std::string& openName)
    : files_(files),
      entries_(LibraryEntries::load()),
      openName_(openName.empty() ? definitionName : openName) {
  // The set is asked for definitionName, while openName_ goes to streamOpen later, so the two may
  // differ.
  hostFile_ = files_.openForHost(definitionName);
  if (!hostFile_) throw std::invalid_argument("no file " + definitionName);
  ctx_ = entries_.allocProc();
  if (!ctx_) throw std::bad_alloc();
  entries_.localUp(hostFile_, &charFile_, ctx_);
  recorder.install(ctx_, entries_);
}

DocumentSession::~DocumentSession() {
  // The stream is closed while its CharFile still exists, and the context goes last because both
  // calls before it take it.
  entries_.streamClose(charFile_, ctx_);
  HostFile* back = nullptr;
  if (charFile_) entries_.localDown(charFile_, &back, ctx_);
  files_.closeForHost(hostFile_);
  entries_.freeProc(ctx_);
}

int32_t DocumentSession::open() {
  return entries_.streamOpen(charFile_, 0, openName_.c_str(), &info_, ctx_);
}

int32_t DocumentSession::section() { return entries_.streamSection(charFile_, ctx_); }

int32_t DocumentSession::read() { return entries_.streamRead(charFile_, ctx_); }

void DocumentSession::readRecord(uint32_t position) {
  entries_.streamReadRecord(charFile_, position, ctx_);
}

ZuvedPosition DocumentSession::getData() {
  // Zeroed first, so a field the library leaves alone reads as 0.
  ZuvedPosition p{};
  entries_.getData(&p, ctx_);
  return p;
}

void DocumentSession::setData(const ZuvedPosition& position) { entries_.setData(&position, ctx_); }

}  // namespace zuved::testing
