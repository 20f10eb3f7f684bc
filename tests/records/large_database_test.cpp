// 100,000 records of 12 fields streamed through the library by a host that
// checks every value during its call and keeps nothing but counts.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "damaged_database_builder.h"
#include "document_session.h"

namespace zuved::testing {
namespace {

using maker::Cell;
using maker::DatabaseBuilder;

// Positions are computed as 32-bit products of record index and record length, so this count fits
// while a record stays below 42,950 bytes.
constexpr uint32_t kRecords = 100'000;
constexpr uint32_t kFields = 12;
// Order matters: colourOf() yields 1 to 3 for a stored colour, and both the encoder and matches()
// subtract one to index this list.
const std::vector<std::string> kColours = {"Red", "Green", "Blue"};

std::string nameOf(uint32_t i) { return "N" + std::to_string(i); }
// Runs from -30000 to 29999, then repeats. It stays inside two bytes and clear of -32768, the
// pattern that is delivered as null.
int32_t smallOf(uint32_t i) { return static_cast<int32_t>(i % 60000) - 30000; }
// Runs from -100 to 99, which keeps clear of -128, the empty pattern of a one-byte integer.
int32_t tinyOf(uint32_t i) { return static_cast<int32_t>(i % 200) - 100; }
double priceOf(uint32_t i) { return i * 0.5; }
// Quarters from 0 to 249.75 are exact in a float, so the stored bytes can be compared without a
// tolerance.
float rateOf(uint32_t i) { return static_cast<float>(i % 1000) / 4; }
uint32_t colourOf(uint32_t i) { return i % 4; }  // 0: empty
bool noteEmpty(uint32_t i) { return i % 7 == 0; }

// The field order is shared by three places: this builder, the switch in matches() and the cell
// list in the test. Adding or moving a field means changing them together, along with kFields.
DatabaseBuilder twelveFields() {
  DatabaseBuilder db;
  db.text("NAME", 20);
  db.number("ID", 4);
  db.number("SMALL", 2);
  db.number("TINY", 1);
  db.floating("PRICE", 8, 1);
  db.floating("RATE", 4, 2);
  db.digits("SSN", 11, 9, 3);
  db.mask("TEL", "000-0000");
  db.date("DAY");
  db.time("AT");
  db.choice("COLOUR", kColours);
  db.text("NOTE", 8);
  return db;
}

// What the host saw; checked field by field during each call.
struct Stream {
  // Index of the record now being delivered; it moves on at a record boundary, not at a value.
  uint32_t record = 0;
  uint32_t field = 0;
  // Must be set before the read starts, because onBoundary() multiplies by it to get the expected
  // position.
  uint32_t recordLength = 0;
  uint64_t values = 0;
  uint64_t wrong = 0;
  uint64_t kind5 = 0;
  uint64_t kind2 = 0;
  uint64_t wrongPositions = 0;
  std::string firstWrong;
};

// The two user words carry the Stream's address, low word first.
Stream* streamOf(uint32_t user1, uint32_t user2) {
  // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // For example, words 0x1000 and 0x7F give 0x7F00001000. The cast compiles only where pointers
  // have 64 bits.
  return std::bit_cast<Stream*>((static_cast<uint64_t>(user2) << 32) | user1);
}

// Null counts as a mismatch for every field except an empty choice; the null test comes first, so
// the comparisons after it can read the value.
bool matches(const void* v, uint32_t i, uint32_t field) {
  const auto* s = static_cast<const char*>(v);
  int32_t n = 0;
  switch (field) {
    case 0: return v && nameOf(i) == s;
    case 1: return v && (std::memcpy(&n, v, 4), n == static_cast<int32_t>(i));
    case 2: return v && (std::memcpy(&n, v, 4), n == smallOf(i));
    case 3: return v && (std::memcpy(&n, v, 4), n == tinyOf(i));
    case 4: {
      uint8_t want[8];
      // The expected bytes are shifted out of the bit pattern, lowest first, so the check does not
      // depend on the machine's byte order. Record 3 costs 1.5, which gives six zero bytes, then
      // F8 3F.
      const uint64_t bits = std::bit_cast<uint64_t>(priceOf(i));
      for (int b = 0; b < 8; ++b) want[b] = static_cast<uint8_t>(bits >> (8 * b));
      return v && std::memcmp(v, want, 8) == 0;
    }
    case 5: {
      uint8_t want[4];
      const uint32_t bits = std::bit_cast<uint32_t>(rateOf(i));
      for (int b = 0; b < 4; ++b) want[b] = static_cast<uint8_t>(bits >> (8 * b));
      return v && std::memcmp(v, want, 4) == 0;
    }
    case 6: return v && std::strcmp(s, "123-45-6789") == 0;
    case 7: return v && std::strcmp(s, "555-1234") == 0;
    case 8: return v && std::strcmp(s, "31/12/99") == 0;
    case 9: return v && std::strcmp(s, "23:59:59") == 0;
    // An empty choice arrives as null, whereas the empty note below arrives as an empty string.
    case 10: return colourOf(i) == 0 ? v == nullptr : v && kColours[colourOf(i) - 1] == s;
    case 11: return v && std::strcmp(s, noteEmpty(i) ? "" : "note") == 0;
  }
  return false;
}

// A value comes without a field number, so its field is known only by counting calls since the
// last record boundary. A surplus value fails the range test before matches() is asked.
int32_t onValue(const void* value, uint32_t u1, uint32_t u2) {
  Stream* st = streamOf(u1, u2);
  ++st->values;
  if (st->field >= kFields || !matches(value, st->record, st->field)) {
    if (st->wrong++ == 0) {
      st->firstWrong =
          "record " + std::to_string(st->record) + " field " + std::to_string(st->field);
    }
  }
  // Advances after a mismatch too, so that one wrong value does not make its successors look
  // wrong.
  ++st->field;
  return 0;
}

int32_t onBoundary(uint32_t kind, uint32_t position, uint32_t u1, uint32_t u2) {
  Stream* st = streamOf(u1, u2);
  if (kind == ZUVED_BOUNDARY_RECORD) {
    ++st->kind5;
    // Checked before the counters move on. The expected position is a plain multiple because the
    // data holds no deleted records.
    if (position != st->record * st->recordLength || st->field != kFields) ++st->wrongPositions;
    ++st->record;
    st->field = 0;
    return 0;
  }
  ++st->kind2;
  // A nonzero answer ends the read; 0 would bring the same boundary again.
  return 1;
}

TEST(LargeDatabase, HundredThousandRecordsOfTwelveFields) {
  DamagedDatabaseBuilder db(twelveFields());
  const uint32_t L = db.recordLength();
  // One block holds the whole data area, and each record is encoded straight into its own slice of
  // L bytes.
  Bytes data(static_cast<size_t>(kRecords) * L);
  for (uint32_t i = 0; i < kRecords; ++i) {
    Cell colour = colourOf(i) == 0 ? Cell(0) : Cell(kColours[colourOf(i) - 1]);
    db.encodeRecordInto(
        {nameOf(i), static_cast<int64_t>(i), smallOf(i), tinyOf(i), priceOf(i), rateOf(i),
         "123456789", "5551234", "311299", "235959", colour, noteEmpty(i) ? "" : "note"},
        0, std::span<uint8_t>(data).subspan(static_cast<size_t>(i) * L, L));
  }
  db.rawRecord(data);
  db.endRecord();

  FakeFileSet files;
  files.setLogging(false);
  serveDatabase(files, db.build(), "BIG.DBA");
  OutputRecorder unused;
  DocumentSession doc(files, unused, "BIG.DBA");
  Stream stream;
  stream.recordLength = L;
  // The library hands back only these two words, so the stream must stay alive at this address
  // until the read is over.
  const auto address = std::bit_cast<uint64_t>(&stream);
  doc.entries().setSoRtn(SOFieldValueId, reinterpret_cast<ZuvedRoutine>(&onValue), doc.context());
  doc.entries().setSoRtn(SOBoundaryId, reinterpret_cast<ZuvedRoutine>(&onBoundary), doc.context());
  doc.entries().setUser(static_cast<uint32_t>(address), static_cast<uint32_t>(address >> 32),
                        doc.context());
  ASSERT_EQ(doc.open(), ZUVED_OPEN_OK);
  EXPECT_EQ(doc.read(), 0);

  EXPECT_EQ(stream.kind5, kRecords);
  EXPECT_EQ(stream.kind2, 1u);
  // The total of 1,200,000 catches values that are missing, which the per-value check cannot see.
  EXPECT_EQ(stream.values, static_cast<uint64_t>(kRecords) * kFields);
  EXPECT_EQ(stream.wrong, 0u) << "first: " << stream.firstWrong;
  EXPECT_EQ(stream.wrongPositions, 0u);
  EXPECT_EQ(doc.getData().recordCount, kRecords);
  // The position rests on the end record, not behind it.
  EXPECT_EQ(doc.getData().recordPos, kRecords * L);
  EXPECT_EQ(files.serviceFilesOpen(), 0u);
  EXPECT_EQ(files.misuseCount(), 0u);
}

}  // namespace
}  // namespace zuved::testing
