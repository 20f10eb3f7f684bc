// The output formats of `zuved export`. Every format is a Writer: it is
// told the table once, then receives the records one by one, then is told
// that the export is complete. Formats that produce a byte stream write to
// an OutputBuffer that the command provides (stdout, or a file that appears
// only when complete); formats that build a file of their own (a database)
// are handed the final path instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output_buffer.h"
#include "output_table.h"
#include "value_counts.h"
#include "value_text.h"
#include "writer_limits.h"
#include "zuved/value.h"

namespace zuved::writers {

struct WriterOptions {
  table::ValueTextOptions text;
  std::string nullText;                 // for formats that have no null of their own
  char delimiter = ',';                 // csv
  bool header = true;                   // csv, tsv
  std::string eol;                      // csv, tsv: "crlf" or "lf"; empty: csv crlf, tsv lf
  bool quoteAll = false;                // csv: every value quoted (a null as --null has it)
  bool bom = false;                     // csv, tsv: a UTF-8 byte-order mark first
  std::string sqlDialect = "sqlite";    // sql: sqlite, postgres or mysql
  std::string ifExists = "fail";        // sql: fail, replace or append
  bool append = false;                  // sqlite: add to an existing file's table
  uint32_t sheetRows = kWorksheetRows;  // xlsx: rows of a sheet before the next one
};

struct WriterTarget {
  output::OutputBuffer* stream = nullptr;  // for byte-stream formats
  std::filesystem::path path;              // the final output path; empty: stdout
  std::string server;                      // --db: the URL of the server loaded into
};

class Writer {
 public:
  virtual ~Writer() = default;
  virtual void begin(const table::Table& table) = 0;
  virtual void row(const zuved::Row& row) = 0;
  // Called only when every record has been written.
  virtual void finish() = 0;
  // The table's rows are all written (before summaryNote() and
  // warnings()): a writer that loads them into a server ends their load
  // here, so that a failure of it is the table's, told with its database.
  virtual void endRows() {}

  // Rows formatted off the writer's thread: after begin(), a second writer
  // of this format whose row() writes into `out` exactly the bytes that
  // this writer's row() writes for any row but the table's first (a file
  // of its own: bytes of a form of its own that its appendFormatted()
  // takes). Null when rows cannot be written apart from this writer.
  virtual std::unique_ptr<Writer> rowFormatter(output::OutputBuffer& out) const {
    (void)out;
    return nullptr;
  }
  // Takes the bytes that rowFormatter() writers wrote for `rows` rows, the
  // next rows of the table in order, as if row() had been called for each.
  virtual void appendFormatted(std::string_view bytes, size_t rows);

  // About the table since the last begin: what the summary line adds, and
  // what is worth a warning.
  virtual std::string summaryNote() const { return {}; }
  virtual std::vector<std::string> warnings() const { return {}; }
  // The counts behind warnings(), for a writer whose row() counts values
  // it cannot hold as they are: a rowFormatter() writer's counts are
  // moved to this writer's, row by row, as its rows are taken. Null for a
  // writer that counts nothing.
  virtual ValueCounts* valueCounts() noexcept { return nullptr; }
};

}  // namespace zuved::writers
