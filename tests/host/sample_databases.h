// Databases the host tests read, made with the database maker.
#pragma once

#include <filesystem>
#include <string>

#include "damaged_database_builder.h"
#include "test_databases.h"

namespace zuved::test {

// A text field whose second record holds byte 0x9B (o with stroke in
// cp865, the cent sign in cp437).
maker::DatabaseBuilder codePageText();

// Three records; the second's choice number is past its list, so that
// record fails after its first value has been delivered.
maker::DatabaseBuilder damagedSecondRecord();

// `records` records of a text and an integer field: NAME<i>, i.
maker::DatabaseBuilder numbered(int records, const std::string& prefix = "R");

// One record of two fields, the second's type byte 9, which the filter
// refuses.
maker::DatabaseBuilder refusedFieldType();

// How a table made by splitTable ends.
enum class TableEnd {
  EndMark,          // an end record after the last record
  EndMarkThenData,  // an end record before record `at`, live records after it
  Damaged,          // record `at` fails after its first value
  CutLastRecord,    // the file ends inside the last record
  DeletedAtEnd,     // deleted records after the last live one, no end record
};

// `records` live records (a text, a number, a choice) with deleted records
// between them, alone and in runs, so that however the data file is split
// into ranges some edges fall inside runs of deleted records.
testing::DamagedDatabaseBuilder splitTable(int records, TableEnd end, int at = 0);

// `sound` with the class bytes of its field records set to 128, 129, ... up
// to 138 (and 138 for any field after the eleventh): classes the filter
// refuses, as a definition file from the field carries them.
testing::DamagedDatabaseBuilder refusedFieldClasses(const maker::DatabaseBuilder& sound);

// A fresh, empty directory under the test's temporary directory.
std::filesystem::path freshDirectory(const std::string& name);

}  // namespace zuved::test
