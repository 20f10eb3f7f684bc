// The data file as the check reads it: whole records by status, the first
// end mark and what follows it, a record cut short, and the bytes above 127
// in the text fields of live records for the code-page hint.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "check/check_report.h"

namespace zuved::cli::check {

// Counts of bytes above 127, and of those standing within a word.
struct HighByteCounts {
  std::array<uint64_t, 256> all{};
  std::array<uint64_t, 256> inWord{};
  void addText(const uint8_t *text, size_t length);  // up to its first zero byte
};

// Reads `file` from its start to its end, record by record. `liveIndex`
// asks for the offset of the live record with that index (counting from 0,
// before the first end mark). A record length below 1 reads nothing.
DataFacts examineData(std::FILE *file, uint64_t size, const DefinitionFacts &definition,
                      std::optional<uint64_t> liveIndex, HighByteCounts &text,
                      std::vector<Finding> &findings);

}  // namespace zuved::cli::check
