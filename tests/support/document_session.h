// document_session.h - one document driven through the library as a host drives it.
//
// It runs over a FakeFileSet, with an OutputRecorder installed:
//
//   DatabaseBuilder db;  db.text("NAME", 10);  db.row({"Ann"});
//   FakeFileSet files;
//   serveDatabase(files, db.build(), "X.DBA");   // X.DBA and X.dbm
//   OutputRecorder out;
//   {
//     DocumentSession doc(files, out, "X.DBA");  // alloc, open, LocalUp,
//     ASSERT_EQ(doc.open(), 0);                  // install; VwStreamOpen
//     doc.section();
//     doc.read();
//   }                                            // LocalDown, close, free
//   EXPECT_EQ(files.serviceFilesOpen(), 0u);
#pragma once

#include <cstdint>
#include <string>

#include "fake_file_set.h"
#include "library_entries.h"
#include "output_recorder.h"
#include "zuved/maker/database_builder.h"
#include "zuved_oza.h"

namespace zuved::testing {

// Adds the definition file under `definitionName` and the data file under
// the name the library forms from it.
void serveDatabase(FakeFileSet& files, const maker::BuiltDatabase& db,
                   const std::string& definitionName = "NAME.DBA");

class DocumentSession {
 public:
  // `openName` is the name handed to VwStreamOpen; by default the set's
  // name of the definition file.
  DocumentSession(FakeFileSet& files, OutputRecorder& recorder, const std::string& definitionName,
                  const std::string& openName = "");
  ~DocumentSession();
  DocumentSession(const DocumentSession&) = delete;
  DocumentSession& operator=(const DocumentSession&) = delete;

  int32_t open();
  int32_t section();
  int32_t read();
  void readRecord(uint32_t position);
  ZuvedPosition getData();
  void setData(const ZuvedPosition& position);

  const LibraryEntries& entries() const { return entries_; }
  DocumentContext* context() const { return ctx_; }
  CharFile* charFile() const { return charFile_; }
  HostFile* hostFile() const { return hostFile_; }
  const FilterInfo& info() const { return info_; }

 private:
  FakeFileSet& files_;
  LibraryEntries entries_;
  std::string openName_;
  HostFile* hostFile_ = nullptr;
  CharFile* charFile_ = nullptr;
  DocumentContext* ctx_ = nullptr;
  FilterInfo info_{};
};

}  // namespace zuved::testing
