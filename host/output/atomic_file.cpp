// atomic_file.cpp - a file written under a temporary name beside its final one
// and renamed into place only when complete.
#include "atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "output_safety.h"

namespace zuved::output {
namespace {

std::string temporaryNameFor(const std::string& finalPath, unsigned attempt) {
  // Hidden and marked, so that an interrupted export never looks complete.
  const size_t slash = finalPath.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  static thread_local std::mt19937 random(std::random_device{}());
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x%u.partial", static_cast<unsigned>(random()), attempt);
  return dir + "." + base + suffix;
}

}  // namespace

std::string followLinks(std::string path) {
  // A link to a device or a pipe (/dev/stdout, /proc/self/fd/1) is written
  // through as it is: its target may be no path at all ("pipe:[123]").
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) return path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size())
      throw std::system_error(n < 0 ? errno : ENAMETOOLONG, std::generic_category(),
                              "cannot follow the link " + path);
    target.resize(static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    path = (!target.empty() && target.front() == '/') || slash == std::string::npos
               ? target
               : path.substr(0, slash + 1) + target;
  }
  throw std::system_error(ELOOP, std::generic_category(), "cannot follow the link " + path);
}

namespace {

[[noreturn]] void writeFailed(const std::string& what, const std::string& path) {
  throw WriteError(what + " " + path + ": " + std::strerror(errno));
}

// A rename is durable once the folder that holds the new name is: the file's
// own sync makes its bytes durable, not the entry that names it. A folder
// that cannot be opened for reading, or a file system that cannot sync
// one, leaves that to the file system; any other failure is the output's.
void syncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const int rc = ::fsync(fd);
  const int saved = errno;
  ::close(fd);
  if (rc != 0 && saved != EINVAL && saved != EROFS) {
    errno = saved;
    writeFailed("cannot make the new name durable in the folder of", path);
  }
}

}  // namespace

AtomicFile::AtomicFile(std::string finalPath) : finalPath_(followLinks(std::move(finalPath))) {
  struct stat st {};
  const bool exists = ::stat(finalPath_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode))
    throw std::system_error(EISDIR, std::generic_category(), "cannot write " + finalPath_);
  // A device or a pipe (/dev/null, /dev/stdout, a FIFO) is written as it
  // is: renaming a file over it would replace the device itself.
  if (exists && !S_ISREG(st.st_mode)) {
    fd_ = ::open(finalPath_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0)
      throw std::system_error(errno, std::generic_category(), "cannot open " + finalPath_);
    tempPath_ = finalPath_;
    direct_ = true;
    return;
  }
  // The interrupt handler must know the file from the moment it exists: a
  // signal between its creation and its registration would leave it behind.
  int openErrno = 0;
  {
    const interrupts::Held held;
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
      tempPath_ = temporaryNameFor(finalPath_, attempt);
      fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) break;
      if (errno != EEXIST) break;
    }
    openErrno = errno;
    if (fd_ >= 0) slot_ = interrupts::remember(tempPath_);
  }
  if (fd_ < 0)
    throw std::system_error(openErrno, std::generic_category(), "cannot create " + finalPath_);
  if (exists) {
    // The replacement is as private as what it replaces: a 600 file of
    // customer data stays 600.
    if (::geteuid() == 0 && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
      const int saved = errno;
      abandon();
      throw std::system_error(saved, std::generic_category(),
                              "cannot give the owner of " + finalPath_);
    }
    if (::fchmod(fd_, st.st_mode & 07777) != 0) {
      const int saved = errno;
      abandon();
      throw std::system_error(saved, std::generic_category(),
                              "cannot give the mode of " + finalPath_);
    }
  }
}

AtomicFile::~AtomicFile() { abandon(); }

void AtomicFile::sync() {
  if (done_ || fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  // A device or a pipe cannot be synced; its close still reports a failure.
  if (!direct_ && ::fsync(fd) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    writeFailed("cannot write", finalPath_);
  }
  if (::close(fd) != 0) writeFailed("cannot write", finalPath_);
}

void AtomicFile::publish() {
  if (done_) return;
  sync();
  // The rename and its count are one step for a signal, whichever thread
  // takes it: a signal noted before the step keeps the file from its place
  // (and then removes it), one that comes during the step waits for its
  // end, when the output is complete.
  interrupts::beginRollbackWork();
  const bool stopped = interrupts::interrupted();
  int renameErrno = 0;
  if (!stopped && !direct_ && ::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
    renameErrno = errno;
  if (!stopped && renameErrno == 0) {
    done_ = true;
    interrupts::forget(slot_);
    slot_ = -1;
    interrupts::outputComplete();
  }
  interrupts::endRollbackWork();  // a signal noted: the command may end here
  if (stopped) throw WriteError("interrupted before " + finalPath_ + " was put in place");
  errno = renameErrno;
  if (renameErrno != 0) writeFailed("cannot rename into", finalPath_);
  if (!direct_) syncFolderOf(finalPath_);
}

void AtomicFile::commit() { publish(); }

void AtomicFile::abandon() noexcept {
  if (done_) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!direct_) ::unlink(tempPath_.c_str());
  interrupts::forget(slot_);
  slot_ = -1;
  done_ = true;
}

}  // namespace zuved::output
