// output_safety.h - what keeps every output of the command honest: write
// failures told apart from open failures, no output onto one of the run's own
// inputs, and temporary files that go away when the command is interrupted.
#pragma once

#include <signal.h>
#include <stddef.h>
#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zuved::output {

// A failure while writing an output (a full disk, a refused text): thrown by
// every output path, so that callers can give it its own exit code.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An output that is refused before anything is written (exit 1).
class RefusedOutput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether anything stands under `path` (links followed): an output that
// would be added to or replaced unasked.
bool pathExists(const std::string& path);

// The files a run reads, by device and inode (symlinks followed), and the
// names a reader would take as a data file in any case.
class InputFiles {
 public:
  void add(const std::string& path);
  // `name` in `directory`, in any case, is read as the data file of
  // `database`, whether or not such a file exists yet.
  void addDataName(const std::string& directory, const std::string& name,
                   const std::string& database);
  // Throws RefusedOutput when `output` (if it exists) is one of the files,
  // or when it (or the file its links name) has one of the data names.
  void refuseAsOutput(const std::string& output) const;

 private:
  struct Id {
    dev_t dev;
    ino_t ino;
    std::string path;
  };
  struct DataName {
    dev_t dev;  // of the directory
    ino_t ino;
    std::string name;
    std::string database;
  };
  void refuseAsDataName(const std::string& output, const std::string& named) const;
  std::vector<Id> files_;
  std::vector<DataName> dataNames_;
};

// Interrupts: SIGINT, SIGTERM and SIGHUP remove every registered temporary
// file and end the command with 128 + the signal's number. While a
// transaction that must be rolled back is open (--append), or while an
// output is being put in place, the signal is only noted; the owner of
// that work sees interrupted(), rolls back (or finishes the step it cannot
// undo) and calls endRollbackWork(), which ends the command once nothing
// is pending. A command that counts its outputs (expectOutputs) is not
// ended by a signal that comes once every one of them is complete: that is
// told, and the command finishes as it would have, for the outputs are
// there and a user who took them for rolled back would write them twice.
namespace interrupts {

void install();
// Registers a temporary file; returns its slot for forget().
int remember(const std::string& temporaryPath) noexcept;
void forget(int slot) noexcept;
// Registers a private directory of temporary files whose names others
// choose (a library's own): an interrupt empties and removes it.
int rememberDirectory(const std::string& directory) noexcept;
void forgetDirectory(int slot) noexcept;
bool interrupted() noexcept;
void beginRollbackWork() noexcept;
void endRollbackWork() noexcept;
// The number of outputs the run makes; without it, every signal ends the
// command.
void expectOutputs(size_t count) noexcept;
// One of them is complete: renamed into place, or its transaction
// committed. Called while the step is rollback work, so that no signal
// falls between the step and its count.
void outputComplete() noexcept;

// Holds SIGINT, SIGTERM and SIGHUP back on this thread while it lives, so
// that a step (making a temporary file and registering it, putting two
// files in place) is never cut in two; a signal held back arrives at the end.
class Held {
 public:
  Held() noexcept;
  ~Held();
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  sigset_t before_;
};

}  // namespace interrupts

// A private directory beside an output, for the temporary files of a
// library that names and removes them itself: it goes away with the output's
// own temporary file, also when the command is interrupted.
class TemporaryDirectory {
 public:
  // Made as ".NAME.tmp-XXXXXX" in the directory of `besidePath`.
  explicit TemporaryDirectory(const std::string& besidePath);
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
  int slot_ = -1;
};

}  // namespace zuved::output
