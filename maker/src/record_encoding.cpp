// record_encoding.cpp - data records: a status byte, then each field's
// bytes at its dataOffset.
#include <algorithm>
#include <limits>
#include <type_traits>

#include "zuved/maker/database_builder.h"
#include "zuved/maker/number_encoding.h"

namespace zuved::maker {

std::string DatabaseBuilder::fieldLabel(size_t index) const {
  const auto& name = fields_.at(index).name;
  return name.empty() ? "field " + std::to_string(index + 1)
                      : "field " + name;
}

void DatabaseBuilder::freeze() {
  if (frozen_) return;
  frozenRecords_ = laidOutRecords();
  frozen_ = true;
}

uint8_t DatabaseBuilder::choiceNumberFor(const FieldRecord& rec, size_t index,
                                         const std::string& text) const {
  if (rec.format >= choiceLists_.size() || !choiceLists_[rec.format].known) {
    throw BuildError(fieldLabel(index) +
                     ": its choice entry has no list of texts to look \"" +
                     text + "\" up in");
  }
  const auto& texts = choiceLists_[rec.format].texts;
  const auto it = std::find(texts.begin(), texts.end(), text);
  if (it == texts.end()) {
    throw BuildError(fieldLabel(index) + ": \"" + text +
                     "\" is not one of its choices");
  }
  return static_cast<uint8_t>(it - texts.begin() + 1);
}

void DatabaseBuilder::encodeCell(const Cell& cell, const FieldRecord& rec,
                                 size_t index, std::span<uint8_t> record) const {
  const auto& content = cell.content();
  if (std::holds_alternative<Cell::Skip>(content)) return;

  const size_t begin = rec.dataOffset;
  const size_t len = rec.dataLen;
  if (begin + len > record.size()) {
    throw BuildError(fieldLabel(index) + " lies outside the record of " +
                     std::to_string(record.size()) + " bytes");
  }
  const std::span<uint8_t> out = record.subspan(begin, len);
  const bool isFloatKind = rec.subtype == kStorageFloat ||
                           rec.subtype == kStorageFloatAlt;

  auto writeFloating = [&](double value) {
    if (len == 8) {
      encodeDouble(value, out.first<8>());
    } else if (len >= 4) {
      encodeFloat(static_cast<float>(value), out.first<4>());
    } else {
      throw BuildError(fieldLabel(index) + ": a floating-point field needs 4 "
                       "or 8 bytes, not " + std::to_string(len));
    }
  };
  auto refuse = [&](const std::string& what) {
    throw BuildError(fieldLabel(index) + ": " + what);
  };

  if (const auto* raw = std::get_if<Cell::Raw>(&content)) {
    if (raw->bytes.size() > len) {
      refuse("more raw bytes than the field holds");
    }
    std::copy(raw->bytes.begin(), raw->bytes.end(), out.begin());
    return;
  }

  if (rec.type == kTypeNumber) {
    if (std::holds_alternative<Cell::Empty>(content)) {
      if (rec.subtype != kStorageInteger || len == 8) {
        refuse("a floating-point field has no empty form");
      }
      encodeEmptyInteger(out);
    } else if (const auto* i = std::get_if<int64_t>(&content)) {
      if (rec.subtype == kStorageInteger && len != 8) {
        try {
          encodeInteger(*i, out);
        } catch (const BuildError& e) {
          refuse(e.what());
        }
      } else if (rec.subtype == kStorageInteger || isFloatKind) {
        writeFloating(static_cast<double>(*i));
      } else {
        refuse("storage kinds above 2 take raw bytes only");
      }
    } else if (const auto* d = std::get_if<double>(&content)) {
      if (rec.subtype == kStorageInteger && len == 8) {
        encodeDouble(*d, out.first<8>());
      } else if (isFloatKind) {
        writeFloating(*d);
      } else {
        refuse("a floating-point value does not fit an integer field");
      }
    } else if (const auto* f = std::get_if<float>(&content)) {
      if (isFloatKind && len != 8) {
        encodeFloat(*f, out.first<4>());
      } else if ((isFloatKind || rec.subtype == kStorageInteger) && len == 8) {
        encodeDouble(static_cast<double>(*f), out.first<8>());
      } else {
        refuse("a floating-point value does not fit an integer field");
      }
    } else {
      refuse("a number field takes a number, not text");
    }
    return;
  }

  if (rec.type == kTypeChoice) {
    if (len < 1) refuse("a choice field needs at least one byte");
    if (std::holds_alternative<Cell::Empty>(content)) {
      out[0] = 0;
    } else if (const auto* i = std::get_if<int64_t>(&content)) {
      if (*i < 0 || *i > 255) refuse("a choice number lies in 0 to 255");
      out[0] = static_cast<uint8_t>(*i);
    } else if (const auto* s = std::get_if<std::string>(&content)) {
      out[0] = choiceNumberFor(rec, index, *s);
    } else {
      refuse("a choice field takes a choice number or text");
    }
    return;
  }

  // Text, digits, date, time and the types without a formatter: characters.
  if (std::holds_alternative<Cell::Empty>(content)) {
    std::fill(out.begin(), out.end(), 0);
  } else if (const auto* s = std::get_if<std::string>(&content)) {
    if (s->size() > len) {
      refuse("\"" + *s + "\" is longer than the field's " +
             std::to_string(len) + " bytes");
    }
    std::copy(s->begin(), s->end(), out.begin());
  } else {
    refuse("this field takes text");
  }
}

void DatabaseBuilder::encodeRecordInto(const std::vector<Cell>& cells,
                                       uint8_t status,
                                       std::span<uint8_t> out) const {
  // Once frozen the records are fixed; spare the copy on the hot path.
  std::vector<FieldRecord> unfrozen;
  if (!frozen_) unfrozen = laidOutRecords();
  const std::vector<FieldRecord>& records = frozen_ ? frozenRecords_ : unfrozen;
  if (cells.size() > records.size()) {
    throw BuildError("a row of " + std::to_string(cells.size()) +
                     " values for " + std::to_string(records.size()) +
                     " fields");
  }
  if (out.size() != recordLengthOf(records)) {
    throw std::invalid_argument("record buffer of the wrong length");
  }
  std::fill(out.begin(), out.end(), 0);
  out[0] = status;
  for (size_t i = 0; i < cells.size(); ++i) {
    encodeCell(cells[i], records[i], i, out);
  }
}

Bytes DatabaseBuilder::encodeRecord(const std::vector<Cell>& cells,
                                    uint8_t status) const {
  Bytes out(recordLength());
  encodeRecordInto(cells, status, out);
  return out;
}

uint32_t DatabaseBuilder::row(const std::vector<Cell>& cells, uint8_t status) {
  freeze();
  if (data_.size() > std::numeric_limits<uint32_t>::max()) {
    throw BuildError("the data file would pass 4 GiB");
  }
  const auto at = static_cast<uint32_t>(data_.size());
  const uint32_t length = recordLengthOf(frozenRecords_);
  data_.resize(data_.size() + length);
  try {
    encodeRecordInto(cells, status,
                     std::span<uint8_t>(data_).subspan(at, length));
  } catch (...) {
    data_.resize(at);  // a refused row leaves no trace
    throw;
  }
  return at;
}

uint32_t DatabaseBuilder::deletedRow(const std::vector<Cell>& cells,
                                     uint8_t status) {
  return row(cells, status);
}

uint32_t DatabaseBuilder::endRecord(uint8_t status) { return row({}, status); }

uint32_t DatabaseBuilder::rawRecord(std::span<const uint8_t> bytes) {
  freeze();
  const auto at = static_cast<uint32_t>(data_.size());
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return at;
}

}  // namespace zuved::maker
