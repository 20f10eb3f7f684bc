// format_rules_test.cpp - every user of a format rule gives the same answer:
// the data file's name as the filter, the host library and the maker form
// it; the record length as the filter and the maker work it out; a field
// record as the maker writes it and the filter reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "damaged_database_builder.h"
#include "database_format.h"
#include "definition/field_record.h"
#include "io/data_window.h"
#include "records/record_loop.h"
#include "zuved/maker/build_error.h"
#include "zuved/maker/data_file_name.h"
#include "zuved/maker/database_builder.h"
#ifdef ZUVED_TEST_HOST_LIBRARY
#include "zuved/host_files.h"
#endif

namespace zuved {
namespace {

// The filter's name: fileName rewritten in place, as myFirstOpen does.
std::optional<std::string> filterDataName(const std::string& definition) {
  auto s = std::make_unique<FilterState>();
  if (definition.size() >= sizeof s->fileName) return std::nullopt;
  std::memcpy(s->fileName, definition.c_str(), definition.size() + 1);
  const int32_t stop = dataNameStop(s->fileName, sizeof s->fileName);
  if (stop < 0) return std::nullopt;
  std::memcpy(s->fileName + stop + 1, "dbm", 4);
  return std::string(s->fileName);
}

#ifdef ZUVED_TEST_HOST_LIBRARY
std::optional<std::string> hostDataName(const std::string& definition) {
  std::string name = dataFileNameFor(definition);
  if (name.empty()) return std::nullopt;
  return name;
}
#endif

std::optional<std::string> makerDataName(const std::string& definition) {
  try {
    return maker::dataFileNameFor(definition);
  } catch (const maker::BuildError&) {
    return std::nullopt;
  }
}

TEST(DataFileName, FilterHostAndMakerAgree) {
  struct Case {
    std::string definition;
    std::optional<std::string> data;
  };
  const Case cases[] = {
      {"CUST.DBA", "CUST.dbm"},   {"cust.dba", "cust.dbm"},
      {"CUST.", "CUST.dbm"},      {"X.Y.Z", "X.Y.dbm"},
      {"OLD.V2/CUST", "OLD.dbm"}, {"/data/in/CUST.DBA", "/data/in/CUST.dbm"},
      {"A.B", "A.dbm"},           {"..", "..dbm"},
      {"CUST", std::nullopt},     {".X", std::nullopt},
      {".", std::nullopt},        {"X", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filterDataName(c.definition), c.data) << c.definition;
#ifdef ZUVED_TEST_HOST_LIBRARY
    EXPECT_EQ(hostDataName(c.definition), c.data) << c.definition;
#endif
    EXPECT_EQ(makerDataName(c.definition), c.data) << c.definition;
  }
}

TEST(DataFileName, RoomForTheNewNameAndItsTerminator) {
  // In 20 bytes the full stop may stand at 15 at the latest: "dbm" at 16 to
  // 18, the terminator at 19. The old extension's length does not count.
  const std::string fits = std::string(15, 'n') + ".DBA";
  const std::string tooLong = std::string(16, 'n') + ".D";
  EXPECT_EQ(format::dataNameStop(fits.data(), fits.size(), 20), 15);
  EXPECT_EQ(format::dataNameStop(tooLong.data(), tooLong.size(), 20), -1);
  EXPECT_EQ(format::dataNameStop(tooLong.data(), tooLong.size(), 21), 16);
  // Without a room, only the full stop counts.
  EXPECT_EQ(format::dataNameStop(tooLong.data(), tooLong.size()), 16);
}

// The filter's record length for these data lengths.
int32_t filterRecordLength(const std::vector<uint8_t>& dataLens) {
  auto s = std::make_unique<FilterState>();
  s->fieldCount = static_cast<int16_t>(dataLens.size());
  for (uint8_t len : dataLens) s->recordDataLen = static_cast<int16_t>(s->recordDataLen + len);
  return recordLength(s.get());
}

uint32_t makerRecordLength(const std::vector<uint8_t>& dataLens) {
  maker::DatabaseBuilder db;
  for (size_t i = 0; i < dataLens.size(); ++i)
    db.field("F" + std::to_string(i), kTypeText, dataLens[i], dataLens[i]);
  return db.recordLength();
}

TEST(RecordLength, FilterAndMakerAgree) {
  struct Case {
    size_t fields;
    uint8_t dataLen;  // of each field
    int32_t length;
  };
  const Case cases[] = {
      {1, 10, 13},      // 1 to 8 fields: the data, a status byte and 2 more
      {8, 12, 99},      // 96 + 3
      {9, 12, 112},     // 108 + 4
      {16, 1, 20},      // 16 + 4
      {17, 1, 22},      // 17 + 5
      {100, 20, 2015},  // 2000 + 15: still inside one window
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> lens(c.fields, c.dataLen);
    EXPECT_EQ(filterRecordLength(lens), c.length) << c.fields << " fields";
    EXPECT_EQ(makerRecordLength(lens), static_cast<uint32_t>(c.length)) << c.fields << " fields";
  }
}

TEST(FieldRecord, WhatTheMakerWritesTheFilterReads) {
  testing::DamagedDatabaseBuilder db;
  db.text("NAME", 30);
  db.floating("RATE", 4, kStorageFloatAlt, 8, 3);
  db.mask("EXT", "ext. 000");
  db.field("ODD", 7, 3, 2);
  db.rawField({0x01, 0x02, 3, 4, 5, 6, 7, 8, 9, 0x0A, 0x0B, 12, 13, 4, 0x0E, 0x0F});
  const maker::Bytes definition = db.definitionFile();
  const std::vector<maker::FieldRecord> written = db.layout().fields;
  ASSERT_EQ(written.size(), 5u);
  for (uint32_t n = 0; n < written.size(); ++n) {
    const uint8_t* bytes = definition.data() + format::fieldRecordPos(n);
    FieldDescriptor read;
    decodeFieldRecord(bytes, &read);
    EXPECT_EQ(read, written[n]) << "field " << n;
    std::array<uint8_t, kFieldRecordSize> raw;
    std::memcpy(raw.data(), bytes, raw.size());
    EXPECT_EQ(maker::FieldRecord::decode(raw), read) << "field " << n;
    EXPECT_EQ(read.encode(), raw) << "field " << n;
  }
  // The raw record's words, low byte first.
  EXPECT_EQ(written[4].nameOffset, 0x0201);
  EXPECT_EQ(written[4].dataOffset, 0x0B0A);
  EXPECT_EQ(written[4].spare14, 0x0F0E);
  EXPECT_EQ(written[4].fieldClass, 4);
}

TEST(StatusByte, LiveDeletedAndEnd) {
  struct Case {
    uint8_t status;
    bool live, deleted, ends;
  };
  const Case cases[] = {
      {0, true, false, false},  {2, true, false, false},   {14, true, false, false},
      {1, false, true, false},  {15, false, true, false},  {16, false, false, true},
      {17, false, false, true}, {255, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format::statusLive(c.status), c.live) << int(c.status);
    EXPECT_EQ(format::statusDeleted(c.status), c.deleted) << int(c.status);
    EXPECT_EQ(format::statusEndsData(c.status), c.ends) << int(c.status);
  }
  EXPECT_TRUE(format::statusLive(maker::kStatusLive));
  EXPECT_TRUE(format::statusDeleted(maker::kStatusDeleted));
  EXPECT_TRUE(format::statusEndsData(maker::kStatusEnd));
}

}  // namespace
}  // namespace zuved
