// output_safety.cpp - input identities, and the interrupt handler that removes
// temporary files.
#include "output_safety.h"

#include "atomic_file.h"
#include "zuved/host_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace zuved::output {

bool pathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void InputFiles::add(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
  files_.push_back(Id{st.st_dev, st.st_ino, path});
}

void InputFiles::addDataName(const std::string& directory, const std::string& name,
                             const std::string& database) {
  struct stat st {};
  if (name.empty() || ::stat(directory.empty() ? "." : directory.c_str(), &st) != 0) return;
  dataNames_.push_back(DataName{st.st_dev, st.st_ino, name, database});
}

// An output under a data file's name in another case would be read as the
// database's data once it exists (a reader prefers the exact name), or be
// that very file where case is ignored.
void InputFiles::refuseAsDataName(const std::string& output, const std::string& named) const {
  const std::filesystem::path path(output);
  const std::string parent = path.has_parent_path() ? path.parent_path().string() : ".";
  struct stat dir {};
  if (::stat(parent.c_str(), &dir) != 0) return;
  const std::string name = path.filename().string();
  for (const DataName& d : dataNames_)
    if (d.dev == dir.st_dev && d.ino == dir.st_ino && zuved::sameIgnoringAsciiCase(name, d.name))
      throw RefusedOutput("the output " + named + " has the name of the data file of " +
                          d.database + " (" + d.name +
                          ", in any case): it would be read as that database's data; name "
                          "another output");
}

void InputFiles::refuseAsOutput(const std::string& output) const {
  if (output.empty()) return;
  struct stat st {};
  if (::stat(output.c_str(), &st) == 0)
    for (const Id& id : files_)
      if (id.dev == st.st_dev && id.ino == st.st_ino)
        throw RefusedOutput("the output " + output + " is the input " + id.path +
                            "; it would be destroyed: name another output");
  refuseAsDataName(output, output);
  std::string target;
  try {
    target = followLinks(output);
  } catch (const std::system_error&) {
    return;  // the output's own open tells why
  }
  if (target != output) refuseAsDataName(target, output + " (a link to " + target + ")");
}

namespace interrupts {
namespace {

// Read by the signal handler, so only atomics of fixed size: the paths are
// copies that stay alive until forgotten.
constexpr int kSlots = 4096;
std::atomic<char*> temporaries[kSlots];
constexpr int kDirectorySlots = 64;
std::atomic<char*> temporaryDirectories[kDirectorySlots];
std::atomic<int> caught{0};
std::atomic<int> rollbackWork{0};
// Outputs of the run not yet complete; -1 when the command does not count.
std::atomic<long> outputsLeft{-1};
std::atomic<long> outputsDone{0};

void say(const char* text) noexcept {
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Empties and removes a directory with system calls only (no allocation,
// no stdio), as a signal handler may.
void removeDirectoryNow(const char* path) noexcept {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char buffer[4096];
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        // struct linux_dirent64: inode (8), offset (8), record length (2),
        // type (1), then the name with its zero byte.
        unsigned short length = 0;
        std::memcpy(&length, buffer + at + 16, sizeof length);
        const char* name = buffer + at + 19;
        const bool dots =
            name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
        if (!dots) ::unlinkat(fd, name, 0);
        if (length == 0) break;
        at += length;
      }
    }
    ::close(fd);
  }
  ::rmdir(path);
}

[[noreturn]] void removeAndExit(int sig) noexcept {
  for (auto& slot : temporaries) {
    char* path = slot.exchange(nullptr);
    if (path != nullptr) ::unlink(path);  // not freed: the process ends here
  }
  for (auto& slot : temporaryDirectories) {
    char* path = slot.exchange(nullptr);
    if (path != nullptr) removeDirectoryNow(path);
  }
  say(sig == SIGINT ? "zuved: interrupted; unfinished outputs were removed or rolled back"
                    : "zuved: stopped by a signal; unfinished outputs were removed or rolled back");
  say(outputsDone.load() > 0 ? "; the outputs already complete stay as written\n" : "\n");
  ::_exit(128 + sig);
}

// Every output is in place: the signal changes nothing, and saying that
// anything was rolled back would be false.
void tellTooLate(int sig) noexcept {
  static std::atomic<bool> told{false};
  if (told.exchange(true)) return;
  say(sig == SIGINT ? "zuved: interrupted once every output was complete; "
                    : "zuved: a signal came once every output was complete; ");
  say("they stay as written, nothing was removed or rolled back\n");
}

// The signal's due, once no rollback work holds it back.
void act(int sig) noexcept {
  if (outputsLeft.load() == 0) return tellTooLate(sig);
  removeAndExit(sig);
}

void onSignal(int sig) {
  int none = 0;
  if (!caught.compare_exchange_strong(none, sig)) return;  // already on its way out
  if (rollbackWork.load() == 0) act(sig);
}

}  // namespace

void install() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocked write returns, and the owner sees interrupted()
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
  // A file size limit is a write that fails (EFBIG), told and cleaned up,
  // instead of a death that leaves the temporary files.
  ::signal(SIGXFSZ, SIG_IGN);
}

namespace {

// Puts a copy of `path` into a free slot of `slots`; -1 when none is free.
template <size_t N>
int claimSlot(std::atomic<char*> (&slots)[N], const std::string& path) noexcept {
  char* copy = ::strdup(path.c_str());
  if (copy == nullptr) return -1;
  for (size_t i = 0; i < N; ++i) {
    char* expected = nullptr;
    if (slots[i].compare_exchange_strong(expected, copy)) return static_cast<int>(i);
  }
  std::free(copy);
  return -1;
}

template <size_t N>
void releaseSlot(std::atomic<char*> (&slots)[N], int slot) noexcept {
  if (slot < 0 || static_cast<size_t>(slot) >= N) return;
  std::free(slots[slot].exchange(nullptr));
}

}  // namespace

int remember(const std::string& temporaryPath) noexcept {
  return claimSlot(temporaries, temporaryPath);
}
void forget(int slot) noexcept { releaseSlot(temporaries, slot); }

int rememberDirectory(const std::string& directory) noexcept {
  return claimSlot(temporaryDirectories, directory);
}
void forgetDirectory(int slot) noexcept { releaseSlot(temporaryDirectories, slot); }

Held::Held() noexcept {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
  ::pthread_sigmask(SIG_BLOCK, &held, &before_);
}

Held::~Held() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

bool interrupted() noexcept { return caught.load() != 0; }

void beginRollbackWork() noexcept { ++rollbackWork; }

void endRollbackWork() noexcept {
  if (--rollbackWork == 0 && caught.load() != 0) act(caught.load());
}

void expectOutputs(size_t count) noexcept { outputsLeft = static_cast<long>(count); }

void outputComplete() noexcept {
  ++outputsDone;
  long left = outputsLeft.load();
  while (left > 0 && !outputsLeft.compare_exchange_weak(left, left - 1)) {
  }
}

}  // namespace interrupts

TemporaryDirectory::TemporaryDirectory(const std::string& besidePath) {
  const std::filesystem::path beside(besidePath);
  std::filesystem::path parent = beside.parent_path();
  if (parent.empty()) parent = ".";
  std::string pattern = (parent / ("." + beside.filename().string() + ".tmp-XXXXXX")).string();
  // Registered before it exists, with signals held off, so that no
  // interrupt can fall between its making and its registration.
  bool made = false;
  int err = 0;
  {
    const interrupts::Held held;
    made = ::mkdtemp(pattern.data()) != nullptr;
    err = errno;
    if (made) slot_ = interrupts::rememberDirectory(pattern);
  }
  if (!made)
    throw std::system_error(err, std::generic_category(),
                            "cannot make a temporary directory beside " + besidePath);
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  interrupts::forgetDirectory(slot_);
}

}  // namespace zuved::output
