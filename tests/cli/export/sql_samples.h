// Databases for the SQL tests, made with the database maker.
#pragma once

#include <set>
#include <string>

#include "zuved/maker/database_builder.h"

namespace zuved::test {

// Names with quotes, a semicolon, a backslash and a cp437 letter, two names
// that differ only in case; values with quotes, semicolons, backslashes,
// tabs, line ends, COPY's \N and \. and cp437 letters; integers, both float
// widths, dates and times; and a record of empty fields.
maker::DatabaseBuilder awkwardValues();
inline constexpr const char kAwkwardFile[] = "Q'uo\"te;x.DBA";
inline constexpr const char kAwkwardTable[] = "Q'uo\"te;x";
// Columns of awkwardValues() that hold floating-point numbers.
inline const std::set<size_t> kAwkwardReals{7, 8};

// What a CSV export writes for a null in these tests.
inline constexpr const char kNullMark[] = "<NULL>";

}  // namespace zuved::test
