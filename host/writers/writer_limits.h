// writer_limits.h - the limits of the outputs and the sizes the writers
// batch by, in one place: what SQLite, a SQL script's statements and a
// workbook take.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuved::writers {

// ---- SQLite files -----------------------------------------------------------

// The parameters of one statement stay below 999, the least limit any
// SQLite build has.
inline constexpr size_t kSqliteMaxParameters = 999;
// Rows per INSERT at most (fewer for a table of more than 15 columns).
inline constexpr size_t kSqliteMaxRowsPerInsert = 64;
// Statements' worth of rows handed to the inserting thread at a time: each
// hand-over wakes a thread, which costs far more than a row.
inline constexpr size_t kSqliteStatementsPerHandOver = 32;
// Threads, each with a file and a connection of its own, that a new file's
// rows are inserted on.
inline constexpr size_t kSqliteParts = 3;

// ---- SQL scripts --------------------------------------------------------------

// Statements of at most this many bytes, unless one row alone is longer.
// MySQL: well below what a server takes in one packet by default (16 MiB),
// as dump tools write them. SQLite parses a statement of thousands of rows
// more slowly per row than one of about a hundred (bench/RESULTS.md holds
// the figures), so its statements stay small.
inline constexpr size_t kMysqlInsertStatementBytes = 1 << 20;
inline constexpr size_t kSqliteInsertStatementBytes = 16 << 10;

// ---- Workbooks ----------------------------------------------------------------

// The rows of a worksheet, its header row included.
inline constexpr uint32_t kWorksheetRows = 1048576;
// Characters of a sheet name, and of a cell's text.
inline constexpr size_t kSheetNameMaxChars = 31;
inline constexpr size_t kCellTextMaxChars = 32767;

}  // namespace zuved::writers
