// record_encoding.cpp - data records: a status byte, then each field's bytes at its dataOffset.
#include <algorithm>
#include <limits>
#include <stdexcept>
#include <variant>

#include "cell_encoding.h"
#include "zuved/maker/database_builder.h"

namespace zuved::maker {

// Builds the data file in memory, one fixed-length record at a time. The first record or raw
// append freezes the field layout, so that later records share its offsets and length. row grows
// the buffer by one record; encodeRecordInto clears it, sets the status byte and passes each cell
// to encodeCell, which cuts out the field's bytes for detail::encodeCell to fill.
void DatabaseBuilder::freeze() {
  if (frozen_) return;
  frozenRecords_ = laidOutRecords();
  frozen_ = true;
}

const std::vector<std::string>* DatabaseBuilder::choiceTexts(uint8_t entry) const {
  // Without known texts a choice cell can still be given by number, but text is refused.
  if (entry >= choiceLists_.size() || !choiceLists_[entry].known) {
    return nullptr;
  }
  return &choiceLists_[entry].texts;
}

void DatabaseBuilder::encodeCell(const Cell& cell, const FieldRecord& rec, size_t index,
                                 std::span<uint8_t> record) const {
  const auto& content = cell.content();
  if (std::holds_alternative<Cell::Skip>(content)) return;
  const std::string& name = fields_.at(index).name;
  // An offset set by hand can lead here: offset 10 with 5 bytes needs a record of at least 15.
  // Skipped cells are not checked.
  if (size_t{rec.dataOffset} + rec.dataLen > record.size()) {
    throw BuildError(detail::fieldLabel(name, index) + " lies outside the record of " +
                     std::to_string(record.size()) + " bytes");
  }
  const detail::CellTarget target{rec, record.subspan(rec.dataOffset, rec.dataLen), name, index,
                                  rec.type == kTypeChoice ? choiceTexts(rec.format) : nullptr};
  detail::encodeCell(content, target);
}

void DatabaseBuilder::encodeRecordInto(const std::vector<Cell>& cells, uint8_t status,
                                       std::span<uint8_t> out) const {
  // Once frozen the records are fixed; spare the copy on the hot path.
  std::vector<FieldRecord> unfrozen;
  if (!frozen_) unfrozen = laidOutRecords();
  const std::vector<FieldRecord>& records = frozen_ ? frozenRecords_ : unfrozen;
  if (cells.size() > records.size()) {
    throw BuildError("a row of " + std::to_string(cells.size()) + " values for " +
                     std::to_string(records.size()) + " fields");
  }
  if (out.size() != recordLengthOf(records)) {
    throw std::invalid_argument("record buffer of the wrong length");
  }
  // Gives skipped cells, fields past the end of a short row and the tail of a short text their
  // zero bytes.
  std::fill(out.begin(), out.end(), 0);
  out[0] = status;
  for (size_t i = 0; i < cells.size(); ++i) {
    encodeCell(cells[i], records[i], i, out);
  }
}

uint32_t DatabaseBuilder::row(const std::vector<Cell>& cells, uint8_t status) {
  freeze();
  if (data_.size() > std::numeric_limits<uint32_t>::max()) {
    throw BuildError("the data file would pass 4 GiB");
  }
  const auto at = static_cast<uint32_t>(data_.size());
  const uint32_t length = recordLengthOf(frozenRecords_);
  // Growing may move the buffer, so the record is remembered by position and its span is taken
  // only afterwards.
  data_.resize(data_.size() + length);
  try {
    encodeRecordInto(cells, status, std::span<uint8_t>(data_).subspan(at, length));
  } catch (...) {
    data_.resize(at);  // a refused row leaves no trace
    throw;
  }
  return at;
}

uint32_t DatabaseBuilder::deletedRow(const std::vector<Cell>& cells, uint8_t status) {
  // Only the status byte sets a deleted row apart; its cells are encoded in full.
  return row(cells, status);
}

uint32_t DatabaseBuilder::endRecord(uint8_t status) { return row({}, status); }

uint32_t DatabaseBuilder::appendToData(std::span<const uint8_t> bytes) {
  freeze();
  const auto at = static_cast<uint32_t>(data_.size());
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return at;
}

}  // namespace zuved::maker
