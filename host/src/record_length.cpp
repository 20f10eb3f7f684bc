// The record length from the definition file's header words and field
// records, through the one description of the format.
#include "record_length.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <vector>

#include "database_format.h"

namespace zuved::detail {

uint32_t recordLengthOfDefinition(std::span<const uint8_t> definition) {
  namespace fmt = zuved::format;
  // A length word as the reader adds it to a position; -1 when it would
  // lead outside the bytes.
  auto wordAt = [&](int64_t pos) -> int64_t {
    if (pos < 0 || static_cast<uint64_t>(pos) + fmt::kLengthWordSize > definition.size()) return -1;
    return fmt::readWord(definition.data() + pos);
  };
  const int64_t l0 = wordAt(0);
  if (l0 < 0) return 0;
  const int64_t l1Pos = fmt::kLengthWordSize + fmt::lengthAsOffset(static_cast<uint16_t>(l0));
  const int64_t l1 = wordAt(l1Pos);
  if (l1 < 0) return 0;
  const int64_t l2 =
      wordAt(l1Pos + fmt::kLengthWordSize + fmt::lengthAsOffset(static_cast<uint16_t>(l1)));
  if (l2 < 0) return 0;
  const int32_t fields = fmt::fieldCountOf(static_cast<uint16_t>(l2));
  if (fields < 1 || fmt::fieldRecordPos(static_cast<uint32_t>(fields)) > definition.size())
    return 0;
  // The reader sums the data lengths in 16 signed bits.
  int16_t dataLen = 0;
  for (int32_t i = 0; i < fields; ++i) {
    const fmt::FieldRecord r =
        fmt::FieldRecord::decode(definition.data() + fmt::fieldRecordPos(static_cast<uint32_t>(i)));
    dataLen = static_cast<int16_t>(dataLen + r.dataLen);
  }
  const int64_t length = fmt::recordLength(dataLen, fields);
  return length < 1 ? 0 : static_cast<uint32_t>(length);
}

uint32_t recordLengthOfDefinitionFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<uint8_t> bytes(kRecordLengthPrefix);
  size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n =
        ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(have);
  return recordLengthOfDefinition(bytes);
}

}  // namespace zuved::detail
