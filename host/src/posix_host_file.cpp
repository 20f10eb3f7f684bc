// posix_host_file.cpp - HostFiles over file descriptors, and the directory open service.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "host_file_base.h"

namespace zuved {
namespace detail {

// A descriptor the open service keeps for the files it hands out; closed
// when the service and the last of those files are gone.
struct KeptDescriptor {
  int fd = -1;
  uint64_t size = 0;  // when it was opened
  std::string path;   // as lastResolvedPath reports it
  ~KeptDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

struct PosixFile {
  HostFileBase base;
  int fd = -1;
};

PosixFile* self(HostFile* file) { return reinterpret_cast<PosixFile*>(file); }

// A file over a descriptor that its open service keeps open: it reads at a
// position of its own with pread, so that a window refill costs one read and
// no open, seek or close. Closing it only drops its share of the descriptor.
struct SharedFile {
  HostFileBase base;
  std::shared_ptr<const KeptDescriptor> kept;
  uint64_t pos = 0;
};

SharedFile* shared(HostFile* file) { return reinterpret_cast<SharedFile*>(file); }

int32_t sharedClose(HostFile* file) {
  delete shared(file);
  return 0;
}

int32_t sharedRead(HostFile* file, void* dest, uint32_t wanted, uint32_t* got) {
  SharedFile* f = shared(file);
  auto* out = static_cast<unsigned char*>(dest);
  uint32_t total = 0;
  int32_t status = 0;
  while (total < wanted) {
    const ssize_t n =
        ::pread(f->kept->fd, out + total, wanted - total, static_cast<off_t>(f->pos + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      status = -1;
      break;
    }
    if (n == 0) break;
    total += static_cast<uint32_t>(n);
  }
  f->pos += total;
  if (got) *got = total;
  return status;
}

int32_t sharedSeek(HostFile* file, uint32_t origin, int32_t offset) {
  SharedFile* f = shared(file);
  return seekOwnPosition(&f->pos, origin, offset, [f]() -> int64_t {
    struct stat st {};
    if (::fstat(f->kept->fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
  });
}

int32_t sharedTell(HostFile* file, uint32_t* position) {
  return tellOwnPosition(shared(file)->pos, position);
}

HostFile* wrapShared(std::shared_ptr<const KeptDescriptor> kept, OpenService* service) {
  auto* f = new SharedFile();
  f->base.routines.close = sharedClose;
  f->base.routines.read = sharedRead;
  f->base.routines.seek = sharedSeek;
  f->base.routines.tell = sharedTell;
  f->base.routines.open = openServiceRoutine;
  f->base.service = service;
  f->kept = std::move(kept);
  return &f->base.routines;
}

int32_t posixClose(HostFile* file) {
  PosixFile* f = self(file);
  if (f == nullptr) return -1;
  const int rc = ::close(f->fd);
  delete f;
  return rc == 0 ? 0 : -1;
}

int32_t posixRead(HostFile* file, void* dest, uint32_t wanted, uint32_t* got) {
  PosixFile* f = self(file);
  auto* out = static_cast<unsigned char*>(dest);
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
  if (total == 0 && wanted > 0 && f->base.service != nullptr)
    f->base.service->noteDefinitionReadPastEnd();
  if (got) *got = total;
  return 0;
}

int32_t posixSeek(HostFile* file, uint32_t origin, int32_t offset) {
  int whence;
  if (origin == ZUVED_SEEK_SET)
    whence = SEEK_SET;
  else if (origin == ZUVED_SEEK_END)
    whence = SEEK_END;
  else
    return -1;
  return ::lseek(self(file)->fd, offset, whence) < 0 ? -1 : 0;
}

int32_t posixTell(HostFile* file, uint32_t* position) {
  const off_t at = ::lseek(self(file)->fd, 0, SEEK_CUR);
  if (at < 0 || at > static_cast<off_t>(UINT32_MAX)) return -1;
  if (position) *position = static_cast<uint32_t>(at);
  return 0;
}

HostFile* wrapFd(int fd, OpenService* service) {
  auto* f = new PosixFile();
  f->base.routines.close = posixClose;
  f->base.routines.read = posixRead;
  f->base.routines.seek = posixSeek;
  f->base.routines.tell = posixTell;
  f->base.routines.open = openServiceRoutine;
  f->base.service = service;
  f->fd = fd;
  return &f->base.routines;
}

}  // namespace

HostFile* openAbsolutePath(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return wrapFd(fd, nullptr);
}

}  // namespace detail

HostFile* openPosixHostFile(const std::string& path, OpenService* service) {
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

void closeHostFile(HostFile* file) noexcept {
  if (file != nullptr && file->close != nullptr) file->close(file);
}

DirectoryOpenService::DirectoryOpenService(const std::string& directory)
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
  DIR* dir = ::fdopendir(scanFd);
  if (dir == nullptr) {
    ::close(scanFd);
    return {};
  }
  ::rewinddir(dir);
  std::string match;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir)) {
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

HostFile* DirectoryOpenService::openBeside(std::string_view bareName) {
  // The filter opens the data file again for every refill of its window:
  // a name opened once is served from the descriptor kept for it.
  if (auto hit = kept_.find(bareName); hit != kept_.end()) {
    const detail::KeptDescriptor& kept = *hit->second;
    if (lastResolvedPath_ != kept.path) lastResolvedPath_ = kept.path;
    lastResolvedSize_ = kept.size;
    return detail::wrapShared(hit->second, this);
  }
  lastUnopenedPath_.clear();
  lastOpenErrno_ = 0;
  const std::string entry = resolve(bareName);
  if (entry.empty()) return nullptr;
  auto kept = std::make_shared<detail::KeptDescriptor>();
  kept->fd = ::openat(dirFd_, entry.c_str(), O_RDONLY | O_CLOEXEC);
  if (kept->fd < 0) {
    lastOpenErrno_ = errno;
    lastUnopenedPath_ = directory_ + "/" + entry;
    return nullptr;
  }
  struct stat st {};
  kept->size = ::fstat(kept->fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  kept->path = directory_ + "/" + entry;
  kept_.emplace(std::string(bareName), kept);
  lastResolvedSize_ = kept->size;
  lastResolvedPath_ = kept->path;
  return detail::wrapShared(std::move(kept), this);
}

int DirectoryOpenService::readResolvedByte(uint64_t offset) const {
  for (const auto& [name, kept] : kept_) {
    if (kept->path != lastResolvedPath_) continue;
    unsigned char byte = 0;
    ssize_t n;
    do {
      n = ::pread(kept->fd, &byte, 1, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return n == 1 ? byte : -1;
  }
  return -1;
}

}  // namespace zuved
