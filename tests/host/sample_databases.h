// Databases the host tests read, made with the database maker.
#pragma once

#include <filesystem>
#include <string>

#include "zuved/maker/database_builder.h"

namespace zuved::test {

// One field of every type and storage kind; rows with values, with empty
// fields, with negative numbers and with text that needs quoting; a deleted
// record between them and an end record after them.
maker::DatabaseBuilder allTypes();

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
