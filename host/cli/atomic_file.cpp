/*
 * Writes output under a hidden temporary name beside its target and renames it into place at
 * commit, so the final path never shows a half-written regular file. The constructor opens the
 * descriptor; commit syncs, closes and renames; the destructor abandons whatever was not
 * committed. Once done_ is set, both commit and abandon do nothing.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace zuved::cli {
namespace {

std::string temporaryNameFor(const std::string &finalPath, unsigned attempt) {
  // Hidden and marked, so that an interrupted export never looks complete.
  const size_t slash = finalPath.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  static thread_local std::mt19937 random(std::random_device{}());
  char suffix[32];
  // Eight hex digits, then the attempt number: out/a.csv might become
  // out/.a.csv.0012ab340.partial. Staying in the target's directory keeps the later rename within
  // one file system.
  std::snprintf(suffix, sizeof suffix, ".%08x%u.partial", static_cast<unsigned>(random()), attempt);
  return dir + "." + base + suffix;
}

}  // namespace

AtomicFile::AtomicFile(std::string finalPath) : finalPath_(std::move(finalPath)) {
  // A device or a pipe (/dev/null, /dev/stdout, a FIFO) is written as it
  // is: renaming a file over it would replace the device itself.
  struct stat st {};
  if (::stat(finalPath_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    fd_ = ::open(finalPath_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + finalPath_);
    tempPath_ = finalPath_;
    direct_ = true;
    return;
  }
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    tempPath_ = temporaryNameFor(finalPath_, attempt);
    // O_EXCL refuses a name that already exists, so another run's file is never opened; only that
    // refusal is worth a new name.
    fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno != EEXIST) break;
  }
  throw std::system_error(errno, std::generic_category(), "cannot create " + finalPath_);
}

AtomicFile::~AtomicFile() { abandon(); }

void AtomicFile::commit() {
  if (done_) return;
  if (direct_) {
    const int fd = fd_;
    fd_ = -1;
    done_ = true;
    if (::close(fd) != 0)
      throw std::system_error(errno, std::generic_category(), "cannot write " + finalPath_);
    return;
  }
  // Synced before the rename, so that the final name cannot come to point at data not yet on disk.
  if (::fsync(fd_) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot write " + finalPath_);
  if (::close(fd_) != 0) {
    // The descriptor is given up even when close fails; abandon must not close it again, but still
    // removes the temporary file.
    fd_ = -1;
    throw std::system_error(errno, std::generic_category(), "cannot write " + finalPath_);
  }
  fd_ = -1;
  if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot rename into " + finalPath_);
  done_ = true;
}

void AtomicFile::abandon() noexcept {
  if (done_) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // In direct mode tempPath_ is the device or pipe itself, which must stay.
  if (!direct_) ::unlink(tempPath_.c_str());
  done_ = true;
}

}  // namespace zuved::cli
