// library_messages.cpp - stderr pointed away from the workbook library's own lines.
#include "library_messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "stderr_lock.h"

namespace zuved::output {

LibraryMessages::LibraryMessages() {
  // Opened now: a call that fails for want of descriptors must still be
  // silenced.
  null_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
}

LibraryMessages::~LibraryMessages() {
  if (null_ >= 0) ::close(null_);
  if (saved_ >= 0) ::close(saved_);
}

LibraryMessages::Silence::Silence(const LibraryMessages& owner)
    : owner_(owner), hold_(stderrLock()) {
  std::fflush(stderr);
  redirected_ = owner_.null_ >= 0 && owner_.saved_ >= 0 && ::dup2(owner_.null_, STDERR_FILENO) >= 0;
}

LibraryMessages::Silence::~Silence() {
  const int callErrno = errno;
  std::fflush(stderr);
  if (redirected_) ::dup2(owner_.saved_, STDERR_FILENO);
  errno = callErrno;
}

}  // namespace zuved::output
