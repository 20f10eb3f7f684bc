// The record length from the definition file's header words and field
// records, through the one description of the format.
#include "record_length.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <vector>

#include "database_format.h"

namespace zuved::detail {

// Works out the length of one data record from the raw bytes of a definition file. The file
// version reads at most a fixed prefix and hands it to the span version, which walks to the field
// table, passes over its records and combines their data length with the field count. Each failing
// step ends in 0, so callers have one value to test.
uint32_t recordLengthOfDefinition(std::span<const uint8_t> definition) {
  namespace fmt = zuved::format;
  const fmt::DefinitionBytes bytes{definition};
  fmt::DefinitionLayout layout;
  if (!fmt::walkToFieldTable(layout, bytes)) return 0;
  const fmt::FieldTablePass pass = bytes.passFieldTable(layout.fieldCount);
  if (pass.end != fmt::FieldTableEnd::kWhole) return 0;
  const int64_t length = fmt::recordLength(pass.recordDataLen, layout.fieldCount);
  return length < 1 ? 0 : static_cast<uint32_t>(length);
}

uint32_t recordLengthOfDefinitionFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<uint8_t> bytes(kRecordLengthPrefix);
  size_t have = 0;
  // pread may deliver less than asked, so each round continues at `have`; end of file or a real
  // error keeps what arrived.
  while (have < bytes.size()) {
    const ssize_t n =
        ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  // Drops the zero filler behind the bytes read, which would otherwise be parsed as definition
  // content.
  bytes.resize(have);
  return recordLengthOfDefinition(bytes);
}

}  // namespace zuved::detail
