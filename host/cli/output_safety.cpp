// Input identities, and the interrupt handler that removes temporary files.
#include "output_safety.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace zuved::cli {

void InputFiles::add(const std::string &path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
  files_.push_back(Id{st.st_dev, st.st_ino, path});
}

void InputFiles::refuseAsOutput(const std::string &output) const {
  struct stat st {};
  if (output.empty() || ::stat(output.c_str(), &st) != 0) return;
  for (const Id &id : files_)
    if (id.dev == st.st_dev && id.ino == st.st_ino)
      throw RefusedOutput("the output " + output + " is the input " + id.path +
                          "; it would be destroyed: name another output");
}

namespace interrupts {
namespace {

// Read by the signal handler, so only atomics of fixed size: the paths are
// copies that stay alive until forgotten.
constexpr int kSlots = 4096;
std::atomic<char *> temporaries[kSlots];
std::atomic<int> caught{0};
std::atomic<int> rollbackWork{0};

void say(const char *text) noexcept {
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

[[noreturn]] void removeAndExit(int sig) noexcept {
  for (auto &slot : temporaries) {
    char *path = slot.exchange(nullptr);
    if (path != nullptr) ::unlink(path);  // not freed: the process ends here
  }
  say(sig == SIGINT ? "zuved: interrupted; unfinished outputs were removed or rolled back\n"
                    : "zuved: stopped by a signal; unfinished outputs were removed or rolled back\n");
  ::_exit(128 + sig);
}

void onSignal(int sig) {
  int none = 0;
  if (!caught.compare_exchange_strong(none, sig)) return;  // already on its way out
  if (rollbackWork.load() == 0) removeAndExit(sig);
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

int remember(const std::string &temporaryPath) noexcept {
  char *copy = ::strdup(temporaryPath.c_str());
  if (copy == nullptr) return -1;
  for (int i = 0; i < kSlots; ++i) {
    char *expected = nullptr;
    if (temporaries[i].compare_exchange_strong(expected, copy)) return i;
  }
  std::free(copy);
  return -1;
}

void forget(int slot) noexcept {
  if (slot < 0 || slot >= kSlots) return;
  std::free(temporaries[slot].exchange(nullptr));
}

bool interrupted() noexcept { return caught.load() != 0; }
int signalNumber() noexcept { return caught.load(); }

void beginRollbackWork() noexcept { ++rollbackWork; }

void endRollbackWork() noexcept {
  if (--rollbackWork == 0 && caught.load() != 0) removeAndExit(caught.load());
}

}  // namespace interrupts
}  // namespace zuved::cli
