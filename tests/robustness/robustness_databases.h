// Databases for the robustness tests, made with the database maker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_databases.h"

namespace zuved::robustness {

using test::everyTypeDatabase;

// Records of 70 bytes (a 67-byte text, then a 4-byte float field of
// dataLen 0) whose float field lies 2030 bytes after its record's start:
// the second record's lies exactly at the end of the data file, beyond the
// first window of 2048 bytes, and later ones past the end. An empty field
// reads the same wherever it lies, so every record's float is a zero.
inline constexpr int kEmptyFieldRecords = 30;
inline constexpr uint16_t kEmptyFieldOffset = 2030;
maker::DatabaseBuilder emptyFieldPastTheWindowDatabase();

// A fresh, empty directory for one test, under $TEST_TMPDIR or /tmp.
std::filesystem::path freshDirectory(const std::string& name);

}  // namespace zuved::robustness
