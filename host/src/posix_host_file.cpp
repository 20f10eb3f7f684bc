#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "host_file_base.h"

namespace zuved {
namespace detail {
namespace {

struct PosixFile {
  HostFileBase base;
  int fd = -1;
};

PosixFile *self(HostFile *file) { return reinterpret_cast<PosixFile *>(file); }

int32_t posixClose(HostFile *file) {
  PosixFile *f = self(file);
  if (f == nullptr) return -1;
  const int rc = ::close(f->fd);
  delete f;
  return rc == 0 ? 0 : -1;
}

int32_t posixRead(HostFile *file, void *dest, uint32_t wanted, uint32_t *got) {
  PosixFile *f = self(file);
  auto *out = static_cast<unsigned char *>(dest);
  uint32_t total = 0;
  while (total < wanted) {
    const ssize_t n = ::read(f->fd, out + total, wanted - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (got) *got = total;
      return -1;
    }
    if (n == 0) break;
    total += static_cast<uint32_t>(n);
  }
  if (got) *got = total;
  return 0;
}

int32_t posixSeek(HostFile *file, uint32_t origin, int32_t offset) {
  int whence;
  if (origin == ZUVED_SEEK_SET) whence = SEEK_SET;
  else if (origin == ZUVED_SEEK_END) whence = SEEK_END;
  else return -1;
  return ::lseek(self(file)->fd, offset, whence) < 0 ? -1 : 0;
}

int32_t posixTell(HostFile *file, uint32_t *position) {
  const off_t at = ::lseek(self(file)->fd, 0, SEEK_CUR);
  if (at < 0 || at > static_cast<off_t>(UINT32_MAX)) return -1;
  if (position) *position = static_cast<uint32_t>(at);
  return 0;
}

HostFile *wrapFd(int fd, OpenService *service) {
  auto *f = new PosixFile();
  f->base.routines.close = posixClose;
  f->base.routines.read = posixRead;
  f->base.routines.seek = posixSeek;
  f->base.routines.tell = posixTell;
  f->base.routines.open = openServiceRoutine;
  f->base.service = service;
  f->fd = fd;
  return &f->base.routines;
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

HostFile *openAbsolutePath(const char *path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return wrapFd(fd, nullptr);
}

}  // namespace detail

HostFile *openPosixHostFile(const std::string &path, OpenService *service) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int saved = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = saved;
    return nullptr;
  }
  return detail::wrapFd(fd, service);
}

void closeHostFile(HostFile *file) noexcept {
  if (file != nullptr && file->close != nullptr) file->close(file);
}

DirectoryOpenService::DirectoryOpenService(const std::string &directory)
    : directory_(directory.empty() ? "." : directory) {
  dirFd_ = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0)
    throw std::system_error(errno, std::generic_category(), "cannot open directory " + directory_);
}

DirectoryOpenService::~DirectoryOpenService() {
  if (dirFd_ >= 0) ::close(dirFd_);
}

std::string DirectoryOpenService::resolve(std::string_view bareName) {
  if (!isAcceptableBareName(bareName)) return {};
  if (auto hit = resolved_.find(bareName); hit != resolved_.end()) return hit->second;

  std::string wanted(bareName);
  struct stat st {};
  if (::fstatat(dirFd_, wanted.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)) {
    resolved_.emplace(wanted, wanted);
    return wanted;
  }
  // Copied from DOS, names keep their old case: look for the one entry that
  // matches ignoring ASCII case. Two such entries leave the name unresolved.
  const int scanFd = ::dup(dirFd_);
  if (scanFd < 0) return {};
  DIR *dir = ::fdopendir(scanFd);
  if (dir == nullptr) {
    ::close(scanFd);
    return {};
  }
  ::rewinddir(dir);
  std::string match;
  int matches = 0;
  while (const dirent *entry = ::readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (!detail::sameIgnoringAsciiCase(candidate, wanted)) continue;
    if (::fstatat(dirFd_, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    match.assign(candidate);
    ++matches;
  }
  ::closedir(dir);
  if (matches != 1) return {};
  resolved_.emplace(wanted, match);
  return match;
}

HostFile *DirectoryOpenService::openBeside(std::string_view bareName) {
  lastRequested.assign(bareName);
  const std::string entry = resolve(bareName);
  if (entry.empty()) {
    lastOpenFailed = true;
    return nullptr;
  }
  const int fd = ::openat(dirFd_, entry.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    lastOpenFailed = true;
    return nullptr;
  }
  struct stat st {};
  lastResolvedSize = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  if (lastResolvedPath.size() != directory_.size() + 1 + entry.size())
    lastResolvedPath = directory_ + "/" + entry;
  else
    lastResolvedPath.assign(directory_).append("/").append(entry);
  lastOpenFailed = false;
  return detail::wrapFd(fd, this);
}

}  // namespace zuved
