// fake_file_set.h - an in-memory file set served through HostFile objects.
//
// Every routine call is logged, and faults can be injected.
//
//   FakeFileSet files;
//   files.add("X.DBA", definitionBytes);
//   files.add("X.dbm", dataBytes);
//   HostFile* def = files.openForHost("X.DBA");   // what a host hands over
//   ... drive the library ...
//   EXPECT_EQ(files.summary("X.DBA"), "seek(0,0), read(2048)");
//   EXPECT_EQ(files.serviceFilesOpen(), 0u);      // every open was closed
//
// Files are looked up by exact name: kind 1 by the string, kind 9 by the
// RelativeFileSpec's bareName (its reference must be a live file of this
// set). An object reads its file's current bytes at every call, so bytes
// appended or cut between calls are seen at once.
//
// The open service is not given the object whose slot it occupies, so a
// kind 1 open is served by the set that is current on the calling thread:
// the most recently constructed live set, or the one made current with
// makeCurrent().
//
// Objects opened through the open service belong to the set. `close` marks
// them closed; they stay in memory until the set is destroyed, so that a
// call on a closed object is caught (logged with afterClose, counted by
// misuseCount(), answered with failure) instead of touching freed memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "zuved_oza.h"

namespace zuved::testing {

using Bytes = std::vector<uint8_t>;

enum class HostOp { Close, Read, Seek, Tell, Open };

// One call of a HostFile routine, as the fake saw it.
struct HostCall {
  HostOp op = HostOp::Read;
  std::string file;         // the set's name of the file called, or the name
                            // an open looked up
  int instance = 0;         // which opened object (1, 2, ... in open order);
                            // 0 for an open that failed
  uint32_t wanted = 0;      // read: bytes asked for
  uint32_t got = 0;         // read: bytes delivered; tell: position stored
  uint32_t origin = 0;      // seek
  int32_t offset = 0;       // seek
  uint32_t kind = 0;        // open: 1 or 9
  uint32_t mode = 0;        // open: the last argument (always 1)
  std::string reference;    // open kind 9: the name of the reference file
  int32_t status = 0;       // what the routine answered
  bool injected = false;    // the failure came from a fault rule
  bool afterClose = false;  // called on an object already closed

  // "read(2048)", "seek(0,40)", "tell", "close", "open(9,'X.dbm')";
  // a failure gets "=fail" appended.
  std::string str() const;
};

// How reads of one file behave.
struct ReadBehaviour {
  uint32_t maxChunk = 0;   // > 0: no read delivers more (a short read)
  bool failAtEnd = false;  // a read at the end fails instead of giving 0
};

class FakeFileSet {
 public:
  FakeFileSet();
  ~FakeFileSet();
  FakeFileSet(const FakeFileSet&) = delete;
  FakeFileSet& operator=(const FakeFileSet&) = delete;

  // ---- Files --------------------------------------------------------------
  void add(const std::string& name, Bytes bytes);
  void remove(const std::string& name);  // later opens fail; open objects
                                         // then read an empty file
  bool contains(const std::string& name) const;
  const Bytes& bytes(const std::string& name) const;
  void append(const std::string& name, std::span<const uint8_t> more);
  void truncate(const std::string& name, size_t size);
  void setReadBehaviour(const std::string& name, ReadBehaviour behaviour);

  // ---- Objects --------------------------------------------------------------
  // An object for `name` as a host would create it; not logged as a call.
  // Null if the name is not in the set. Owned by the set.
  HostFile* openForHost(const std::string& name);
  // Closes an object as the host would; not logged.
  void closeForHost(HostFile* file);
  // Objects opened through the open service and not yet closed.
  size_t serviceFilesOpen() const;
  // Every object not yet closed, the host's included.
  size_t filesOpen() const;
  // Names of the service-opened objects still open, in open order.
  std::vector<std::string> unclosedServiceFiles() const;
  // Calls on closed objects, and uses of an object from a failed open.
  size_t misuseCount() const { return misuses_; }
  // The set's name of an object of this set, or "" for a stranger.
  std::string nameOf(const HostFile* file) const;

  // ---- Faults ----------------------------------------------------------------
  // The n-th call (counting from 1, from now) of `op`, on `file` if it is
  // not empty, fails. For opens `file` is the name looked up.
  void failNth(HostOp op, int n, const std::string& file = "");
  // The n-th and every later such call fails.
  void failFrom(HostOp op, int n, const std::string& file = "");
  void clearFaults();
  // Runs after every logged call, before the routine returns; it may change
  // the set (append, truncate, add faults).
  void setAfterCall(std::function<void(FakeFileSet&, const HostCall&)> hook);

  // ---- Log -----------------------------------------------------------------------
  const std::vector<HostCall>& calls() const { return log_; }
  std::vector<HostCall> calls(const std::string& file) const;
  void clearLog() { log_.clear(); }
  // The log's current length, to look at what happened after it.
  size_t mark() const { return log_.size(); }
  // Calls joined by ", ", all or those on/for `file`, from `since` on.
  std::string summary(const std::string& file = "", size_t since = 0) const;
  // Bytes delivered by each read of `file` (a 5000-byte file read through
  // gives 2048, 2048, 904, 0).
  std::vector<uint32_t> readSizes(const std::string& file) const;
  size_t count(HostOp op, const std::string& file = "") const;
  void setLogging(bool on) { logging_ = on; }

  // The set that serves kind 1 opens on this thread.
  void makeCurrent();
  static FakeFileSet* current();

  struct Object;  // a HostFile of this set; public for the routines only

 private:
  friend struct FakeFileRoutines;

  struct FaultRule {
    HostOp op;
    std::string file;
    int first;     // 1-based among matching calls since the rule was set
    bool onwards;  // also every later matching call
    int seen = 0;
  };

  Object* newObject(const std::string& name, bool byService);
  Object* find(const HostFile* file) const;
  bool takeFault(HostOp op, const std::string& file);
  void record(HostCall call);

  std::map<std::string, Bytes> files_;
  std::map<std::string, ReadBehaviour> behaviour_;
  std::vector<std::unique_ptr<Object>> objects_;
  std::unordered_map<const HostFile*, Object*> index_;
  std::unique_ptr<Object> poison_;
  std::vector<FaultRule> faults_;
  std::vector<HostCall> log_;
  std::function<void(FakeFileSet&, const HostCall&)> afterCall_;
  size_t misuses_ = 0;
  int nextInstance_ = 1;
  bool logging_ = true;
};

}  // namespace zuved::testing
