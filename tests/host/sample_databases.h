// Databases the host tests read, made with the database maker.
#pragma once

#include <filesystem>
#include <string>

#include "test_databases.h"

namespace zuved::test {

// A text field whose second record holds byte 0x9B (o with stroke in
// cp865, the cent sign in cp437).
maker::DatabaseBuilder codePageText();

// Three records; the second's choice number is past its list, so that
// record fails after its first value has been delivered.
maker::DatabaseBuilder damagedSecondRecord();

// `records` records of a text and an integer field: NAME<i>, i.
maker::DatabaseBuilder numbered(int records, const std::string &prefix = "R");

// One record of two fields, the second's type byte 9, which the filter
// refuses.
maker::DatabaseBuilder refusedFieldType();

// A fresh, empty directory under the test's temporary directory.
std::filesystem::path freshDirectory(const std::string &name);

}  // namespace zuved::test
