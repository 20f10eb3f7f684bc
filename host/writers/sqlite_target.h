// The file a new SQLite output takes the place of, and what SQLite keeps
// beside it. SQLite finds a database's write-ahead log ("-wal"), the log's
// shared index ("-shm") and its rollback journal ("-journal") by name, and
// whoever next opens the file applies what they hold: a new file renamed
// into place beside an old file's log would be read as the old database,
// and beside a hot journal as a damaged one. So a new file never goes in
// beside them: an old database that another process has open is refused
// (its log and journal are in use), one that nobody has open is first
// settled through SQLite (its journal rolled back, its log written into it
// and removed) and held while the new file takes its place, and a
// sidecar that belongs to no database SQLite can open is refused.
//
// "Another process has it open" is what SQLite's own locks say: a
// connection in a transaction holds a lock on the database file, and one
// that uses the log holds a lock on its shared index for as long as it is
// open. A connection between transactions in rollback-journal mode holds
// nothing and keeps nothing beside the file, and so goes unseen here, as
// it does for SQLite.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zuved::writers {

// A target that cannot safely take a new file (exit 2: the output cannot
// be opened).
class UnsafeSqliteTarget : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The sidecars of `path` that exist.
std::vector<std::string> sqliteSidecars(const std::string& path);

// Before anything is written: throws UnsafeSqliteTarget when `path` is a
// database that another process has open (by SQLite's locks), or does not
// exist but has a sidecar. Changes nothing.
void refuseUnsafeSqliteTarget(const std::string& path);

// The file at `path` made ready to be replaced, and held so until this
// goes: settled, with no sidecar left, under SQLite's exclusive lock. No
// file at `path`, or one that is not a database and has no sidecar: holds
// nothing. Throws UnsafeSqliteTarget as refuseUnsafeSqliteTarget does, and
// for a sidecar beside a file that SQLite cannot settle.
class ReplacedSqliteFile {
 public:
  explicit ReplacedSqliteFile(const std::string& path);
  ~ReplacedSqliteFile();
  ReplacedSqliteFile(const ReplacedSqliteFile&) = delete;
  ReplacedSqliteFile& operator=(const ReplacedSqliteFile&) = delete;

 private:
  sqlite3* db_ = nullptr;  // of the old file, in a transaction that holds its exclusive lock
};

}  // namespace zuved::writers
