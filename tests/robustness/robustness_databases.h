// Databases for the robustness tests, made with the database maker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_databases.h"

namespace zuved::robustness {

using test::everyTypeDatabase;

// A fresh, empty directory for one test, under $TEST_TMPDIR or /tmp.
std::filesystem::path freshDirectory(const std::string &name);

}  // namespace zuved::robustness
