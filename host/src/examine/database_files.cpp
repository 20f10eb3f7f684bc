// The check's own reading of the files on disk; nothing here is sized by a
// number taken from inside a file.
#include "zuved/examine/database_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "zuved/examine/definition_facts.h"
#include "zuved/host_files.h"

namespace zuved::examine {

DatabaseFiles::~DatabaseFiles() {
  if (data != nullptr) std::fclose(data);
}

bool readFilePrefix(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes,
                    uint64_t& size, std::string& error) {
  std::string why;
  const int fd = zuved::openRegularFile(path, why);
  std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "rb");
  if (f == nullptr) {
    if (fd >= 0) {
      why = std::strerror(errno);
      ::close(fd);
    }
    error = path + ": cannot open: " + why;
    return false;
  }
  // Read to the end (or the limit) whatever the size on record says: some
  // files report 0 bytes and hold more, or cannot be read at all.
  struct stat st {};
  const uint64_t recorded = ::fstat(::fileno(f), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  bytes.clear();
  uint8_t chunk[1 << 16];
  while (bytes.size() < limit) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, limit - bytes.size()));
    const size_t got = std::fread(chunk, 1, want, f);
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < want) break;
  }
  const bool failed = std::ferror(f) != 0;
  const int readErrno = errno;
  std::fclose(f);
  if (failed) {
    error = path + ": cannot read: " + std::strerror(readErrno);
    return false;
  }
  size = std::max<uint64_t>(recorded, bytes.size());
  return true;
}

void openDatabaseFiles(const std::string& definitionPath, DatabaseFiles& out) {
  if (!readFilePrefix(definitionPath, kDefinitionReadLimit, out.definition, out.definitionSize,
                      out.error))
    return;
  const std::filesystem::path path(definitionPath);
  std::string directory = path.parent_path().string();
  if (directory.empty()) directory = ".";
  const std::string wanted = zuved::dataFileNameFor(path.filename().string());
  if (wanted.empty()) {
    out.dataLookedFor =
        "a name formed from " + path.filename().string() + ", which has no extension";
    return;
  }
  out.dataLookedFor = wanted + " in " + directory + " (also ignoring case)";
  try {
    zuved::DirectoryOpenService service(directory);
    const std::string entry = service.resolve(wanted);
    if (entry.empty()) {
      // Found by its name, but no file the reader can read.
      if (auto other = service.otherEntry(wanted))
        out.dataError =
            (std::filesystem::path(directory) / other->first).string() + " is " + other->second;
      return;
    }
    const std::string dataPath = (std::filesystem::path(directory) / entry).string();
    std::string why;
    const int fd = zuved::openRegularFile(dataPath, why);
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (f == nullptr) {
      if (fd >= 0) ::close(fd);
      out.dataError = dataPath + " cannot be opened: " + why;
      return;
    }
    struct stat st {};
    ::fstat(::fileno(f), &st);
    out.data = f;
    out.dataSize = static_cast<uint64_t>(st.st_size);
    out.dataPath = dataPath;
  } catch (const std::system_error&) {
    // The directory cannot be listed: no data file is found.
  }
}

}  // namespace zuved::examine
