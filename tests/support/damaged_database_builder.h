// damaged_database_builder.h - the database encoder with a kit for files that are not sound.
//
// Everything of DatabaseBuilder, and on top of it what only tests and fuzz
// seeds need: lying length words, leading blocks of any content, raw field
// records, raw table bytes and choice entries, bytes after the text pool,
// patches at any offset of the finished definition file, raw data records
// and truncation of either file.
//
//   DamagedDatabaseBuilder db;
//   db.text("A", 4);
//   db.lengthWord(2, 15);                  // L2 not a multiple of 16
//   db.row({"x"});
//   db.truncateData(db.dataSize() - 1);    // the last record cut short
//   serveDatabase(files, db.build());
//
// Passed as a DatabaseBuilder& it keeps its damage; copied into a
// DatabaseBuilder it loses it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuved/maker/database_builder.h"

namespace zuved::testing {

class DamagedDatabaseBuilder : public maker::DatabaseBuilder {
 public:
  using Bytes = maker::Bytes;
  using ChoiceEntry = maker::ChoiceEntry;

  DamagedDatabaseBuilder() = default;
  // A sound database, made with the encoder, to damage. Implicit, so that
  // the shared sound databases can be taken as they are:
  //   DamagedDatabaseBuilder db = numbered(3);
  DamagedDatabaseBuilder(maker::DatabaseBuilder sound) : DatabaseBuilder(std::move(sound)) {}

  // ---- Fields and tables -------------------------------------------------

  // A field record of 16 raw bytes, written exactly as given; no name is
  // added to the name table and nothing of it is laid out.
  maker::FieldHandle rawField(const std::array<uint8_t, maker::kFieldRecordSize>& bytes);
  // A choice list whose count byte is `count` (texts.size() when not
  // given), so that the count can disagree with the texts.
  uint8_t choiceList(const std::vector<std::string>& texts,
                     std::optional<uint8_t> count = std::nullopt);
  // A raw 6-byte choice-table entry; returns its number, a choice field's
  // format. choiceEntryFor builds one whose bytes 4-5 hold `poolOffset`.
  uint8_t choiceEntry(const ChoiceEntry& entry);
  using DatabaseBuilder::choiceEntryFor;
  // Raw bytes at the end of the text pool / name table; return their offset
  // from the table's first byte.
  using DatabaseBuilder::appendToNameTable;
  using DatabaseBuilder::appendToTextPool;
  uint16_t appendToTextPool(std::string_view bytes);

  // ---- The definition file -------------------------------------------------

  // Contents of leading block 0 or 1; its length word follows the content.
  DamagedDatabaseBuilder& leadingBlock(int which, Bytes content);
  // Writes `value` as length word L<k> (0..5) whatever the table's length.
  DamagedDatabaseBuilder& lengthWord(int k, uint16_t value);
  // Bytes after the text pool.
  DamagedDatabaseBuilder& appendToDefinition(std::span<const uint8_t> bytes);
  // Overwrites bytes of the finished definition file, extending it with
  // zeros where needed.
  DamagedDatabaseBuilder& patchDefinition(size_t offset, std::span<const uint8_t> bytes);
  // Cuts the definition / data file to its first `size` bytes.
  DamagedDatabaseBuilder& truncateDefinition(size_t size);
  DamagedDatabaseBuilder& truncateData(size_t size);

  // ---- The data file -------------------------------------------------------

  // Bytes appended to the data file as they stand, any length; returns
  // their offset. The fields are fixed from here on, as by a row.
  uint32_t rawRecord(std::span<const uint8_t> bytes);

 protected:
  Bytes leadingBlockContent(size_t which) const override;
  std::optional<uint16_t> lengthWordOverride(size_t k) const override;
  void finishDefinition(Bytes& definition) const override;
  void finishData(Bytes& data) const override;

 private:
  std::array<std::optional<Bytes>, 2> leading_;
  std::array<std::optional<uint16_t>, 6> lengthOverride_;
  Bytes trailing_;
  std::vector<std::pair<size_t, Bytes>> patches_;
  std::optional<size_t> definitionCut_;
  std::optional<size_t> dataCut_;
};

}  // namespace zuved::testing
