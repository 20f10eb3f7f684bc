// The rows of a database to be made: CSV whose header names the schema's
// fields (in any order, each once) and optionally "_status", the record's
// status byte (0 live, odd deleted, 16 or more ends the data). Each row
// becomes one data record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "make/csv_reader.h"
#include "make/field_codec.h"
#include "make/schema.h"
#include "make/text_encoder.h"
#include "zuved/dates.h"
#include "zuved/maker/field_record.h"

namespace zuved::cli::make {

inline constexpr char kStatusColumn[] = "_status";

struct RowsOptions {
  bool header = true;    // false: the columns are the fields in schema order
  std::string nullText;  // a cell of this text is an empty cell as well
  zuved::DateOrder dateOrder = zuved::DateOrder::MonthDayYear;  // of the date cells
};

class RowsReader {
 public:
  // `fields` are the field records as laid out in the definition file, one
  // per schema field; `recordLength` the length of every data record.
  RowsReader(CsvReader& csv, const Schema& schema, const std::vector<maker::FieldRecord>& fields,
             uint32_t recordLength, const TextEncoder& encoder, RowsOptions options);

  // Reads the next row into `record` (recordLength bytes). False at the end
  // of the rows. Throws a bad-input MakeError naming the line and column of
  // a refused cell.
  bool next(std::span<uint8_t> record);

  // The status byte of the row read last.
  uint8_t status() const { return status_; }

 private:
  void readHeader();
  [[noreturn]] void refuse(const std::string& what) const;

  CsvReader& csv_;
  const Schema& schema_;
  const std::vector<maker::FieldRecord>& fields_;
  uint32_t recordLength_;
  RowsOptions options_;
  std::vector<FieldCodec> codecs_;
  // Per column: the field it fills, or nullopt for the status column.
  std::vector<std::optional<size_t>> columns_;
  std::vector<std::string> columnNames_;
  std::string problem_;
  uint8_t status_ = 0;
};

}  // namespace zuved::cli::make
