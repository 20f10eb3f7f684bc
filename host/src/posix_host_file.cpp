// posix_host_file.cpp - HostFiles over file descriptors, and the directory open service.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host_file_base.h"

namespace zuved {
namespace detail {

// A descriptor the open service keeps for the files it hands out; closed
// when the service and the last of those files are gone.
struct KeptDescriptor {
  // The filter refills its window a few KiB at a time, opening the file
  // afresh for each refill: the bytes are read ahead in blocks of this
  // many, kept with the descriptor, and the refills that fall inside a
  // block are served from it. Like the window itself, a block may hold
  // bytes that have changed since; a read that ends looks at the file's
  // identity again.
  static constexpr uint32_t kReadAhead = 16 * 1024;
  struct ReadAhead {
    std::unique_ptr<unsigned char[]> bytes;
    uint64_t at = 0;   // the file offset of bytes[0]
    uint32_t len = 0;  // bytes held
  };

  int fd = -1;
  uint64_t size = 0;                     // when it was opened
  std::optional<FileIdentity> identity;  // when it was opened
  std::string path;                      // as lastResolvedPath reports it
  // Used by one document's reads at a time, as the descriptor is.
  mutable ReadAhead ahead;
  ~KeptDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

FileIdentity identityOf(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<uint64_t>(st.st_size);
  id.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return id;
}

struct PosixFile {
  HostFileBase base;
  int fd = -1;
  std::string entry;  // base.name: the entry of the reference file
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

// Reads `wanted` bytes at `pos` straight from the descriptor, as many as
// there are: 0, or -1 on a failure, `got` telling how many arrived.
int32_t readDirect(int fd, uint64_t pos, unsigned char* out, uint32_t wanted, uint32_t* got) {
  uint32_t total = 0;
  int32_t status = 0;
  while (total < wanted) {
    const ssize_t n = ::pread(fd, out + total, wanted - total, static_cast<off_t>(pos + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      status = -1;
      break;
    }
    if (n == 0) break;
    total += static_cast<uint32_t>(n);
  }
  *got = total;
  return status;
}

int32_t sharedRead(HostFile* file, void* dest, uint32_t wanted, uint32_t* got) {
  SharedFile* f = shared(file);
  const KeptDescriptor& kept = *f->kept;
  KeptDescriptor::ReadAhead& ahead = kept.ahead;
  auto* out = static_cast<unsigned char*>(dest);
  uint32_t total = 0;
  int32_t status = 0;
  while (total < wanted) {
    const uint64_t at = f->pos + total;
    if (at >= ahead.at && at < ahead.at + ahead.len) {
      const uint32_t n =
          static_cast<uint32_t>(std::min<uint64_t>(wanted - total, ahead.at + ahead.len - at));
      std::memcpy(out + total, ahead.bytes.get() + (at - ahead.at), n);
      total += n;
      continue;
    }
    if (wanted - total >= KeptDescriptor::kReadAhead) {
      uint32_t direct = 0;
      status = readDirect(kept.fd, at, out + total, wanted - total, &direct);
      total += direct;
      break;
    }
    if (!ahead.bytes) ahead.bytes = std::make_unique<unsigned char[]>(KeptDescriptor::kReadAhead);
    const ssize_t n =
        ::pread(kept.fd, ahead.bytes.get(), KeptDescriptor::kReadAhead, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      ahead.len = 0;
      status = -1;
      break;
    }
    ahead.at = at;
    ahead.len = static_cast<uint32_t>(n);
    if (n == 0) break;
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

HostFile* wrapFd(int fd, OpenService* service, std::string entry = {}) {
  auto* f = new PosixFile();
  f->entry = std::move(entry);
  f->base.name = f->entry;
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

int keepIfRegular(int fd, std::string& why) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int saved = errno;
    why = std::strerror(saved);
    ::close(fd);
    errno = saved;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    why = notRegularFileWords(st.st_mode);
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

HostFile* openAbsolutePath(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return wrapFd(fd, nullptr);
}

}  // namespace detail

std::string notRegularFileWords(unsigned mode) {
  const char* what = S_ISDIR(mode)    ? "a directory"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : nullptr;
  return what == nullptr ? "not a regular file" : std::string("not a regular file (") + what + ")";
}

int openRegularFile(const std::string& path, std::string& why) {
  // Without O_NONBLOCK the open of a FIFO waits for a writer that may
  // never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  return detail::keepIfRegular(fd, why);
}

HostFile* openPosixHostFile(const std::string& path, OpenService* service, std::string* why) {
  std::string cause;
  const int fd = openRegularFile(path, cause);
  if (fd < 0) {
    if (why != nullptr) *why = cause;
    return nullptr;
  }
  const size_t slash = path.rfind('/');
  return detail::wrapFd(fd, service, slash == std::string::npos ? path : path.substr(slash + 1));
}

void closeHostFile(HostFile* file) noexcept {
  if (file != nullptr && file->close != nullptr) file->close(file);
}

struct DirectoryOpenService::Kept {
  std::map<std::string, std::shared_ptr<detail::KeptDescriptor>, std::less<>> byName;
};

DirectoryOpenService::DirectoryOpenService(const std::string& directory)
    : directory_(directory.empty() ? "." : directory), kept_(std::make_unique<Kept>()) {
  dirFd_ = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0)
    throw std::system_error(errno, std::generic_category(), "cannot open directory " + directory_);
}

DirectoryOpenService::~DirectoryOpenService() {
  if (dirFd_ >= 0) ::close(dirFd_);
}

namespace detail {

// The one entry of `dirFd` that matches `wanted` ignoring ASCII case and is
// (or is not) a regular file; empty when none or several do.
std::string matchIgnoringCase(int dirFd, const std::string& wanted, bool regular) {
  const int scanFd = ::dup(dirFd);
  if (scanFd < 0) return {};
  DIR* dir = ::fdopendir(scanFd);
  if (dir == nullptr) {
    ::close(scanFd);
    return {};
  }
  ::rewinddir(dir);
  std::string match;
  int matches = 0;
  struct stat st {};
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (!sameIgnoringAsciiCase(candidate, wanted)) continue;
    if (::fstatat(dirFd, entry->d_name, &st, 0) != 0 || S_ISREG(st.st_mode) != regular) continue;
    match.assign(candidate);
    ++matches;
  }
  ::closedir(dir);
  return matches == 1 ? match : std::string();
}

}  // namespace detail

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
  std::string match = detail::matchIgnoringCase(dirFd_, wanted, true);
  if (match.empty()) return {};
  resolved_.emplace(wanted, match);
  return match;
}

std::optional<std::pair<std::string, std::string>> DirectoryOpenService::otherEntry(
    std::string_view bareName) {
  if (!isAcceptableBareName(bareName) || !resolve(bareName).empty()) return std::nullopt;
  std::string entry(bareName);
  struct stat st {};
  if (::fstatat(dirFd_, entry.c_str(), &st, 0) != 0) {
    entry = detail::matchIgnoringCase(dirFd_, entry, false);
    if (entry.empty() || ::fstatat(dirFd_, entry.c_str(), &st, 0) != 0) return std::nullopt;
  }
  if (S_ISREG(st.st_mode)) return std::nullopt;
  return std::make_pair(entry, notRegularFileWords(st.st_mode));
}

HostFile* DirectoryOpenService::openBeside(std::string_view asked, std::string_view reference) {
  const std::string bareName = entryAskedFor(reference, asked);
  // The filter opens the data file again for every refill of its window:
  // a name opened once is served from the descriptor kept for it.
  if (auto hit = kept_->byName.find(bareName); hit != kept_->byName.end()) {
    const detail::KeptDescriptor& kept = *hit->second;
    if (lastResolvedPath_ != kept.path) lastResolvedPath_ = kept.path;
    lastResolvedSize_ = kept.size;
    lastResolvedIdentity_ = kept.identity;
    return detail::wrapShared(hit->second, this);
  }
  lastUnopenedPath_.clear();
  lastOpenErrno_ = 0;
  lastOpenFailure_.clear();
  const std::string entry = resolve(bareName);
  if (entry.empty()) {
    // A FIFO, a directory or a device by the data file's name is there,
    // and is told as what it is, not as missing.
    if (auto other = otherEntry(bareName)) {
      lastOpenErrno_ = EINVAL;
      lastUnopenedPath_ = directory_ + "/" + other->first;
      lastOpenFailure_ = other->second;
    }
    return nullptr;
  }
  auto kept = std::make_shared<detail::KeptDescriptor>();
  // Not waiting on a FIFO put there since the name was resolved.
  kept->fd = ::openat(dirFd_, entry.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (kept->fd >= 0)
    kept->fd = detail::keepIfRegular(kept->fd, lastOpenFailure_);
  else
    lastOpenFailure_ = std::strerror(errno);
  if (kept->fd < 0) {
    lastOpenErrno_ = errno;
    lastUnopenedPath_ = directory_ + "/" + entry;
    return nullptr;
  }
  struct stat st {};
  if (::fstat(kept->fd, &st) == 0) {
    kept->size = static_cast<uint64_t>(st.st_size);
    kept->identity = detail::identityOf(st);
  }
  kept->path = directory_ + "/" + entry;
  kept_->byName.emplace(bareName, kept);
  lastResolvedSize_ = kept->size;
  lastResolvedIdentity_ = kept->identity;
  lastResolvedPath_ = kept->path;
  return detail::wrapShared(std::move(kept), this);
}

size_t DirectoryOpenService::readResolved(uint64_t offset, unsigned char* out,
                                          size_t wanted) const {
  for (const auto& [name, kept] : kept_->byName) {
    if (kept->path != lastResolvedPath_) continue;
    size_t total = 0;
    while (total < wanted) {
      const ssize_t n =
          ::pread(kept->fd, out + total, wanted - total, static_cast<off_t>(offset + total));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      total += static_cast<size_t>(n);
    }
    return total;
  }
  return 0;
}

std::optional<FileIdentity> identityOfPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return detail::identityOf(st);
}

}  // namespace zuved
