// The data file's record length as the definition file's field table gives
// it, worked out the way the filter works it out at the open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zuved::detail {

// The most of a definition file the record length depends on: the second
// length word can put the field table's length word 65538 bytes in, and the
// field table itself ends by 40 + 32767.
inline constexpr size_t kRecordLengthPrefix = 65540;

// 0 when the bytes give no length (cut before the field table ends, no
// field, a field record the reader refuses, a sum the reader cannot use).
uint32_t recordLengthOfDefinition(std::span<const uint8_t> definition);

// The same from the first kRecordLengthPrefix bytes of the file at `path`;
// 0 when it cannot be read.
uint32_t recordLengthOfDefinitionFile(const std::string& path);

}  // namespace zuved::detail
