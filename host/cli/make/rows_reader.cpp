// rows_reader.cpp - the rows CSV of a database to be made, matched to the schema's fields.
#include "make/rows_reader.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "make/make_error.h"

namespace zuved::cli::make {

// Turns CSV rows into data records, one codec per schema field. The constructor settles which
// field each column fills, from the header line or from schema order, and next() then uses that
// mapping for each row. The CSV reader, schema, field records and encoder are held by reference
// and must outlive this object. A refusal throws with the CSV reader's current line.
RowsReader::RowsReader(CsvReader& csv, const Schema& schema,
                       const std::vector<maker::FieldRecord>& fields, uint32_t recordLength,
                       const TextEncoder& encoder, RowsOptions options)
    : csv_(csv),
      schema_(schema),
      fields_(fields),
      recordLength_(recordLength),
      options_(std::move(options)) {
  codecs_.reserve(schema.fields.size());
  for (const auto& f : schema.fields) codecs_.emplace_back(f, encoder, options_.dateOrder);
  if (options_.header) {
    readHeader();
  } else {
    // Without a header, column i fills field i and there is no status column, so each record gets
    // status 0.
    for (size_t i = 0; i < schema.fields.size(); ++i) {
      columns_.emplace_back(i);
      columnNames_.push_back(schema.fields[i].name);
    }
  }
}

void RowsReader::refuse(const std::string& what) const {
  throw badInput(csv_.source() + ": line " + std::to_string(csv_.line()) + ": " + what);
}

void RowsReader::readHeader() {
  if (!csv_.next()) throw badInput(csv_.source() + ": no header line naming the columns");
  std::vector<bool> seen(schema_.fields.size(), false);
  bool statusSeen = false;
  for (const auto& name : csv_.fields()) {
    // Tested before the field names; the schema reader refuses a field called "_status", so the
    // name cannot mean both.
    if (name == kStatusColumn) {
      if (statusSeen) refuse("the column \"_status\" appears twice");
      statusSeen = true;
      columns_.emplace_back(std::nullopt);
      columnNames_.emplace_back(name);
      continue;
    }
    const auto it = std::find_if(schema_.fields.begin(), schema_.fields.end(),
                                 [&](const FieldSchema& f) { return f.name == name; });
    if (it == schema_.fields.end())
      refuse("unknown column " + shown(name) + ": the schema has no such field");
    const auto index = static_cast<size_t>(it - schema_.fields.begin());
    if (seen[index]) refuse("the column " + shown(name) + " appears twice");
    seen[index] = true;
    columns_.emplace_back(index);
    columnNames_.emplace_back(name);
  }
  // Unknown and repeated names are refused above, so passing this loop means each field has
  // exactly one column.
  for (size_t i = 0; i < seen.size(); ++i) {
    if (!seen[i]) refuse("no column for the field " + shown(schema_.fields[i].name));
  }
}

bool RowsReader::next(std::span<uint8_t> record) {
  // With a single column, a blank line is a row whose one cell is empty.
  for (;;) {
    if (!csv_.next()) return false;
    // An empty line cannot be a row of several columns; pass over it.
    if (!(csv_.blank() && columns_.size() > 1)) break;
  }
  if (record.size() != recordLength_)
    throw std::invalid_argument("record buffer of the wrong length");
  const auto& cells = csv_.fields();
  if (cells.size() != columns_.size())
    refuse(std::to_string(cells.size()) + (cells.size() == 1 ? " value" : " values") + " for " +
           std::to_string(columns_.size()) + " columns");
  // The codecs expect zeroed bytes, and the caller's buffer may still hold the previous row.
  std::fill(record.begin(), record.end(), 0);
  status_ = 0;
  for (size_t c = 0; c < cells.size(); ++c) {
    std::string_view cell = cells[c];
    // Applies to the status column too, where an empty cell means 0.
    if (!options_.nullText.empty() && cell == options_.nullText) cell = {};
    const auto& target = columns_[c];
    if (!target) {
      unsigned value = 0;
      const char* end = cell.data() + cell.size();
      if (!cell.empty()) {
        const auto result = std::from_chars(cell.data(), end, value);
        // "12x" leaves result.ptr short of the end, "-1" does not parse as unsigned, and "300"
        // exceeds a byte; each is refused.
        if (result.ec != std::errc() || result.ptr != end || value > 255)
          refuse("column \"_status\": " + shown(cell) + " is not a status byte 0 to 255");
      }
      status_ = static_cast<uint8_t>(value);
      continue;
    }
    const maker::FieldRecord& rec = fields_[*target];
    const std::span<uint8_t> out = record.subspan(rec.dataOffset, rec.dataLen);
    if (!codecs_[*target].encode(cell, out, problem_)) {
      const std::string what = cell.empty() ? problem_ : shown(cell) + " " + problem_;
      refuse("column " + shown(columnNames_[c]) + ": " + what);
    }
  }
  // The status column may stand anywhere in the row, so its byte is stored after the loop.
  record[0] = status_;
  return true;
}

}  // namespace zuved::cli::make
