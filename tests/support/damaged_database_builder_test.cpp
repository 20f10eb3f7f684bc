// The damage kit: lying length words, foreign leading blocks, trailing bytes, patches, cut files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "damaged_database_builder.h"

namespace zuved::testing {
namespace {

using maker::BuiltDatabase;
using maker::Bytes;
using maker::kTypeText;

// Each test lays out a database with a single text field, damages it and checks positions and
// bytes of the result. The first follows the layout around lengthened blocks, the second asks one
// builder for its files again after each new piece of damage, and the third goes through the base
// type and compares the build with the files on disk.
TEST(DamagedDatabase, LeadingBlocksAndLengthWordOverrides) {
  DamagedDatabaseBuilder db;
  db.text("T", 4);
  db.leadingBlock(0, Bytes(10, 0xAA)).leadingBlock(1, Bytes(10, 0xBB));
  db.lengthWord(2, 0x8000).lengthWord(5, 7);
  const BuiltDatabase out = db.build();
  // Each word takes two bytes and stands before its block: ten bytes at 2 to 11 put word 1 at 12,
  // ten more at 14 to 23 put word 2 at 24, and the field table starts at 26.
  EXPECT_EQ(out.layout.lengthWordPos[1], 12u);
  EXPECT_EQ(out.layout.lengthWordPos[2], 24u);
  EXPECT_EQ(out.layout.fieldTablePos, 26u);
  // Words are stored low byte first, so 0x8000 is 0x00 then 0x80.
  EXPECT_EQ(out.definition[24], 0x00);
  EXPECT_EQ(out.definition[25], 0x80);
  // The table's content stays whole; only the word lies.
  EXPECT_EQ(out.definition[26 + 2], kTypeText);
  EXPECT_EQ(out.definition[out.layout.lengthWordPos[5]], 7);
  // The text pool is empty, so the file ends where it starts; the 7 in word 5 adds no bytes.
  EXPECT_EQ(out.definition.size(), out.layout.textPoolPos + 0u);
}

TEST(DamagedDatabase, TruncationPatchAndTrailingBytes) {
  DamagedDatabaseBuilder db;
  db.text("T", 4);
  db.appendToDefinition(Bytes{9, 9});
  const size_t whole = db.definitionFile().size();
  // The patch starts one byte past the end, so the file grows by two: a zero that fills the gap,
  // then the 7.
  db.patchDefinition(whole + 1, Bytes{7});
  EXPECT_EQ(db.definitionFile().size(), whole + 2);
  EXPECT_EQ(db.definitionFile()[whole - 1], 9);
  EXPECT_EQ(db.definitionFile()[whole + 1], 7);
  db.row({"abcd"});
  db.row({"efgh"});
  db.truncateDefinition(45).truncateData(9);
  EXPECT_EQ(db.definitionFile().size(), 45u);
  EXPECT_EQ(db.dataFile().size(), 9u);
  // The second record starts at byte 7 with its leading byte, so its first letter is the last byte
  // that a cut to 9 keeps.
  EXPECT_EQ(db.dataFile()[8], 'e');
}

// Helpers and sessions take the encoder's type; the damage must reach what
// they build and write.
TEST(DamagedDatabase, DamageHoldsThroughTheEncodersType) {
  DamagedDatabaseBuilder damaged;
  damaged.text("T", 4);
  damaged.row({"abcd"});
  damaged.leadingBlock(1, Bytes(6, 0xBB)).lengthWord(2, 15);
  damaged.appendToDefinition(Bytes{1, 2, 3}).truncateData(3);
  // Through this reference the damage can arrive only by the virtual overrides.
  const maker::DatabaseBuilder& db = damaged;

  const BuiltDatabase out = db.build();
  EXPECT_EQ(out.layout.lengthWord[1], 6u);
  EXPECT_EQ(out.layout.lengthWord[2], 15u);
  EXPECT_EQ(out.definition.size(), out.layout.textPoolPos + 3u);
  EXPECT_EQ(out.data, (Bytes{0, 'a', 'b'}));

  // The process id keeps test processes that run at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zuved_damage_kit_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const maker::WrittenFiles files = db.writeTo(dir, "CUT.DBA");
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(slurp(files.definition), out.definition);
  EXPECT_EQ(slurp(files.data), out.data);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zuved::testing
