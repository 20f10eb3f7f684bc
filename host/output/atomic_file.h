// atomic_file.h - a file that appears under its final name only once it is
// complete: it is written under a temporary name beside the final one and
// renamed into place by commit. Destroyed without a commit, or interrupted by a
// signal, it leaves nothing behind. A file it replaces keeps its mode (and, for
// root, its owner). A final path that names a device or a pipe is written
// directly instead. A final path that is a symbolic link is the file the link
// names: the link stays, and its target is replaced (or created).
#pragma once

#include <string>

namespace zuved::output {

// The file `path` names once the symbolic links of its last part are
// followed, link after link (a relative target is taken from the link's
// directory): an output through a link replaces what the link names and
// keeps the link, as cp and editors do. A dangling link gives the path it
// points to, which the output then creates. Throws std::system_error for a
// loop of links.
std::string followLinks(std::string path);

class AtomicFile {
 public:
  // Throws std::system_error when the temporary file cannot be created or
  // the final path is a directory.
  explicit AtomicFile(std::string finalPath);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  int fd() const noexcept { return fd_; }
  const std::string& temporaryPath() const noexcept { return tempPath_; }
  // The file that appears: the named path, its links followed.
  const std::string& finalPath() const noexcept { return finalPath_; }
  // Whether the path names a device or a pipe, written as it is.
  bool direct() const noexcept { return direct_; }
  // Makes the file durable and gives it its final name; throws WriteError.
  void commit();
  // The two halves of commit, for outputs that must appear together:
  // sync() makes the temporary file durable and closes it; publish() renames
  // it into place.
  void sync();
  void publish();
  // Removes the temporary file (also done by the destructor).
  void abandon() noexcept;

 private:
  std::string finalPath_;
  std::string tempPath_;
  int fd_ = -1;
  int slot_ = -1;  // the temporary file's entry for the interrupt handler
  bool done_ = false;
  bool direct_ = false;  // writing straight into a device or a pipe
};

}  // namespace zuved::output
