// sqlite_target.cpp - the file a new SQLite output replaces: refused while in use, settled and held
// while the new file takes its place.
#include "sqlite_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace zuved::writers {
namespace {

constexpr const char* kSidecarSuffixes[] = {"-wal", "-shm", "-journal"};

// SQLite's locks on a database file: the pending and reserved bytes and
// the range of shared locks after them, from the first GiB on.
constexpr off_t kDatabaseLocks = 0x40000000;
constexpr off_t kDatabaseLockBytes = 2 + 510;
// Those on a log's shared index: eight for its readers and its writer,
// then the one every connection that uses the log holds while open.
constexpr off_t kIndexLocks = 120;
constexpr off_t kIndexLockBytes = 9;

// Whether another process holds a lock on bytes of `path`; only asks.
// Closing the descriptor would drop this process's own locks on the file,
// so it is asked only while this process has no connection to it.
bool lockedByAnother(const std::string& path, off_t start, off_t length) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  const bool locked = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

[[noreturn]] void refuseInUse(const std::string& path) {
  throw UnsafeSqliteTarget("another process has " + path +
                           " open, and its journal or log would be read as part of the new "
                           "file; close it there, or name another output");
}

[[noreturn]] void refuseSidecar(const std::string& sidecar, const std::string& path,
                                const std::string& which) {
  throw UnsafeSqliteTarget(sidecar + " lies beside " + path + ", " + which +
                           ": SQLite would apply it to the new file; remove it, or name another "
                           "output");
}

bool exists(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// The database's journal mode set to a rollback journal that is deleted
// after each transaction: from a log, that writes the log into the file
// and removes the log and its index, which SQLite does only for the one
// connection to the file. SQLITE_BUSY when another has it open.
int leaveTheLog(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode = DELETE", -1, &statement, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    rc = mode != nullptr && std::string(mode) == "delete" ? SQLITE_OK : SQLITE_BUSY;
  }
  sqlite3_finalize(statement);
  return rc;
}

// Whether SQLite would take the file for a database: its header, or no
// byte at all (an empty database).
bool looksLikeDatabase(const std::string& path, const struct stat& st) {
  if (st.st_size == 0) return true;
  static constexpr char kHeader[] = "SQLite format 3";  // with its zero byte
  char header[sizeof kHeader] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const ssize_t n = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof header) &&
         std::memcmp(header, kHeader, sizeof header) == 0;
}

}  // namespace

std::vector<std::string> sqliteSidecars(const std::string& path) {
  std::vector<std::string> found;
  for (const char* suffix : kSidecarSuffixes) {
    struct stat st {};
    if (const std::string sidecar = path + suffix; ::lstat(sidecar.c_str(), &st) == 0)
      found.push_back(sidecar);
  }
  return found;
}

void refuseUnsafeSqliteTarget(const std::string& path) {
  struct stat st {};
  if (!exists(path, st)) {
    if (const auto sidecars = sqliteSidecars(path); !sidecars.empty())
      refuseSidecar(sidecars.front(), path, "which does not exist");
    return;
  }
  if (!S_ISREG(st.st_mode)) return;  // a device or a pipe is written as it is
  if (lockedByAnother(path, kDatabaseLocks, kDatabaseLockBytes) ||
      lockedByAnother(path + "-shm", kIndexLocks, kIndexLockBytes))
    refuseInUse(path);
}

ReplacedSqliteFile::ReplacedSqliteFile(const std::string& path) {
  struct stat st {};
  if (!exists(path, st) || !S_ISREG(st.st_mode)) {
    refuseUnsafeSqliteTarget(path);  // a sidecar of a file that is not there
    return;
  }
  const std::vector<std::string> sidecars = sqliteSidecars(path);
  // Any other file --replace names is replaced as it is, unless something
  // beside it would be applied to the new file. It is never opened through
  // SQLite, which would play a journal beside it into it.
  if (!looksLikeDatabase(path, st)) {
    if (!sidecars.empty()) refuseSidecar(sidecars.front(), path, "which is not an SQLite database");
    return;
  }
  // Opening it rolls back a hot journal; leaving the log writes the log
  // in; the exclusive lock keeps every other connection out until the
  // new file is in place.
  int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db_, 1000);  // a reader of the old file may hold it briefly
    rc = leaveTheLog(db_);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) refuseInUse(path);
    // A damaged database is replaced as any file is, but not beside what
    // SQLite could not settle.
    if (!sidecars.empty())
      refuseSidecar(sidecars.front(), path, "which SQLite cannot settle (" + why + ")");
    return;
  }
  // Settled, and no other connection can be in it: what is still beside
  // it (a journal emptied by a connection that kept it, the index of a log
  // now gone) belongs to nothing.
  for (const std::string& sidecar : sqliteSidecars(path)) ::unlink(sidecar.c_str());
}

ReplacedSqliteFile::~ReplacedSqliteFile() {
  if (db_ == nullptr) return;
  // Nothing was written: the transaction only held the lock.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
}

}  // namespace zuved::writers
