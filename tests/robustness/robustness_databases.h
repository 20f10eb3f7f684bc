// Databases for the robustness tests, made with the database maker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zuved/maker/database_builder.h"

namespace zuved::robustness {

// Every field type, storage kind and digit format, masks and choices, with
// deleted records among `records` live ones and an end record after them.
maker::DatabaseBuilder everyTypeDatabase(int records, int seed);

// A fresh, empty directory for one test, under $TEST_TMPDIR or /tmp.
std::filesystem::path freshDirectory(const std::string &name);

}  // namespace zuved::robustness
