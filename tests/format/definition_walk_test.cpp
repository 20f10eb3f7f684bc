// definition_walk_test.cpp - the walk from the length words to the tables
// and the field table pass, over a definition file's bytes in memory: where
// each walk stops and why, the positions it finds, and what the pass sums.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "damaged_database_builder.h"
#include "database_format.h"
#include "test_databases.h"

namespace zuved {
namespace {

using format::FieldTableEnd;
using format::WalkFault;
using L = format::LengthWord;
using testing::DamagedDatabaseBuilder;

// Fourteen fields of every type, with a choice table and a text pool.
DamagedDatabaseBuilder sound() { return test::allTypes(); }
const maker::DefinitionLayout& soundLayout() {
  static const maker::DefinitionLayout layout = sound().layout();
  return layout;
}
constexpr int32_t kFields = 14;
// Where L3 stands in the sound file.
constexpr uint32_t kLastRecordEnd = format::fieldRecordPos(kFields);

// The walk is a constant expression over constant bytes.
static_assert(format::walkDefinition(format::DefinitionBytes{}).fault ==
              WalkFault::kFirstWordMissing);

// Where the walk stops: why, the word it cannot read and where that would
// stand (none: where the sound file has it).
struct Stop {
  WalkFault fault;
  L word;
  std::optional<uint32_t> pos;
};

struct WalkCase {
  const char* name;
  std::function<void(DamagedDatabaseBuilder&)> change;
  std::optional<Stop> stop;  // none: all six words are read
  int32_t fieldCount;
  FieldTableEnd pass;
  bool walkLookedAt = true;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

void expectStop(const format::DefinitionLayout& layout, const std::optional<Stop>& stop) {
  if (!stop) {
    EXPECT_EQ(layout.fault, WalkFault::kNone);
    return;
  }
  EXPECT_EQ(layout.fault, stop->fault);
  EXPECT_EQ(layout.faultWord, stop->word);
  EXPECT_TRUE(layout.words[stop->word].reached);
  EXPECT_FALSE(layout.words[stop->word].value);
  EXPECT_EQ(layout.words[stop->word].pos,
            stop->pos.value_or(soundLayout().lengthWordPos[stop->word]));
  // Nothing is asked for after the word that cannot be read.
  for (size_t k = stop->word + 1u; k < format::kLengthWordCount; ++k)
    EXPECT_FALSE(layout.words[k].reached) << "L" << k;
}

class DefinitionWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(DefinitionWalk, StopsWhereTheBytesGiveOut) {
  const WalkCase& c = GetParam();
  DamagedDatabaseBuilder db = sound();
  c.change(db);
  const maker::Bytes bytes = db.definitionFile();
  const format::DefinitionBytes definition{bytes};
  const format::DefinitionLayout layout = format::walkDefinition(definition);
  if (c.walkLookedAt) expectStop(layout, c.stop);
  EXPECT_EQ(layout.fieldCount, c.fieldCount);
  EXPECT_EQ(definition.passFieldTable(layout.fieldCount).end, c.pass);
}

// A change that cuts the file one byte into length word k.
std::function<void(DamagedDatabaseBuilder&)> endsInside(L k) {
  return [k](DamagedDatabaseBuilder& db) {
    db.truncateDefinition(soundLayout().lengthWordPos[k] + 1);
  };
}
std::function<void(DamagedDatabaseBuilder&)> l2Is(uint16_t value) {
  return [value](DamagedDatabaseBuilder& db) { db.lengthWord(L::kFieldTableLength, value); };
}

uint32_t backFrom(uint32_t pos, uint32_t by) { return pos - by; }
constexpr WalkFault kEmpty = WalkFault::kFirstWordMissing;
constexpr WalkFault kMissing = WalkFault::kWordMissing;

const std::vector<WalkCase>& walkCases() {
  static const std::vector<WalkCase> cases = {
      {"Sound", [](DamagedDatabaseBuilder&) {}, std::nullopt, kFields, FieldTableEnd::kWhole},
      {"EmptyFile", [](DamagedDatabaseBuilder& db) { db.truncateDefinition(0); },
       Stop{kEmpty, L::kFirstLeadingBlock, {}}, 0, FieldTableEnd::kNoRecord},
      {"EndsInsideL0", endsInside(L::kFirstLeadingBlock), Stop{kEmpty, L::kFirstLeadingBlock, {}},
       0, FieldTableEnd::kNoRecord},
      {"EndsInsideL1", endsInside(L::kSecondLeadingBlock),
       Stop{kMissing, L::kSecondLeadingBlock, {}}, 0, FieldTableEnd::kNoRecord},
      {"EndsInsideL2", endsInside(L::kFieldTableLength), Stop{kMissing, L::kFieldTableLength, {}},
       0, FieldTableEnd::kNoRecord},
      // L0 of 32768 walks back before the file's start: no word stands there.
      {"L0WalksBeforeTheStart", [](DamagedDatabaseBuilder& db) { db.lengthWord(0, 0x8000); },
       Stop{kMissing, L::kSecondLeadingBlock, backFrom(2, 32768)}, 0, FieldTableEnd::kNoRecord},
      // No whole field record; what the walk finds after it depends on the
      // bytes that happen to follow 40 + L2.
      {"L2Is0", l2Is(0), std::nullopt, 0, FieldTableEnd::kNoRecord, false},
      {"L2Is15", l2Is(15), std::nullopt, 0, FieldTableEnd::kNoRecord, false},
      // Negative: no field table, and L3 would stand before the file's start.
      {"L2Is32768", l2Is(0x8000), Stop{kMissing, L::kChoiceTableLength, backFrom(40, 32768)}, -2048,
       FieldTableEnd::kNoRecord},
      {"EndsInsideLastFieldRecord",
       [](DamagedDatabaseBuilder& db) { db.truncateDefinition(kLastRecordEnd - 1); },
       Stop{kMissing, L::kChoiceTableLength, {}}, kFields, FieldTableEnd::kCut},
      {"EndsInsideL5", endsInside(L::kTextPoolLength), Stop{kMissing, L::kTextPoolLength, {}},
       kFields, FieldTableEnd::kWhole},
      {"Class5InMiddleRecord",
       [](DamagedDatabaseBuilder& db) {
         const uint8_t class5[] = {5};
         db.patchDefinition(format::fieldRecordPos(5) + format::kFieldClassAt, class5);
       },
       std::nullopt, kFields, FieldTableEnd::kRefused},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Format, DefinitionWalk, ::testing::ValuesIn(walkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DefinitionWalk, SoundFileGivesTheBuildersPositions) {
  DamagedDatabaseBuilder db = sound();
  const maker::DefinitionLayout built = db.layout();
  ASSERT_EQ(built.fieldCount, kFields);
  const maker::Bytes bytes = db.definitionFile();
  const format::DefinitionBytes definition{bytes};
  const format::DefinitionLayout layout = format::walkDefinition(definition);
  ASSERT_EQ(layout.fault, WalkFault::kNone);
  for (size_t k = 0; k < format::kLengthWordCount; ++k) {
    EXPECT_EQ(layout.words[k].pos, built.lengthWordPos[k]) << "L" << k;
    EXPECT_EQ(layout.words[k].value, built.lengthWord[k]) << "L" << k;
  }
  EXPECT_EQ(layout.fieldTablePos, built.fieldTablePos);
  EXPECT_EQ(layout.choiceTablePos, built.choiceTablePos);
  EXPECT_EQ(layout.nameTablePos, built.nameTablePos);
  EXPECT_EQ(layout.textPoolPos, built.textPoolPos);
  EXPECT_EQ(layout.blockEnd(format::kTextPoolLength), bytes.size());

  const format::FieldTablePass pass = definition.passFieldTable(layout.fieldCount);
  EXPECT_EQ(pass.end, FieldTableEnd::kWhole);
  EXPECT_EQ(pass.recordsAccepted, kFields);
  EXPECT_EQ(pass.recordDataLen, built.recordDataLen);
  EXPECT_EQ(format::recordLength(pass.recordDataLen, layout.fieldCount), built.recordLength);
}

TEST(DefinitionWalk, LeadingBlocksNotAddingTo34MoveL2ButNotTheFieldTable) {
  DamagedDatabaseBuilder db = sound();
  db.leadingBlock(0, maker::Bytes(10, 0xAA)).leadingBlock(1, maker::Bytes(4, 0xBB));
  const maker::Bytes bytes = db.definitionFile();
  const format::DefinitionLayout layout = format::walkDefinition(format::DefinitionBytes{bytes});
  EXPECT_EQ(layout.words[L::kSecondLeadingBlock].pos, 12u);
  EXPECT_EQ(layout.words[L::kFieldTableLength].pos, 18u);
  EXPECT_EQ(layout.fieldCount, kFields);
  EXPECT_EQ(layout.fieldTablePos, format::kFieldTablePos);
  // L3 is looked for after the table as it lies from 40.
  EXPECT_EQ(layout.words[L::kChoiceTableLength].pos, kLastRecordEnd);
}

TEST(DefinitionWalk, TableLengthNotAMultipleOf16PutsL3AfterTheWholeLength) {
  DamagedDatabaseBuilder db = sound();
  const uint16_t l2 = static_cast<uint16_t>(kFields * format::kFieldRecordSize + 5);
  db.lengthWord(L::kFieldTableLength, l2);
  const maker::Bytes bytes = db.definitionFile();
  const format::DefinitionBytes definition{bytes};
  const format::DefinitionLayout layout = format::walkDefinition(definition);
  EXPECT_EQ(layout.fieldCount, kFields);
  EXPECT_EQ(definition.passFieldTable(layout.fieldCount).end, FieldTableEnd::kWhole);
  EXPECT_EQ(layout.words[L::kChoiceTableLength].pos, format::kFieldTablePos + l2);
  EXPECT_EQ(layout.choiceTablePos, format::kFieldTablePos + l2 + 2);
}

TEST(FieldTablePass, SumsDataLengthsIn16SignedBits) {
  // 129 fields of 255 bytes: 32895, negative in 16 bits; the pass stops
  // summing at a refused record.
  DamagedDatabaseBuilder db;
  for (int i = 0; i < 129; ++i) db.field("F", 1, 255, 255).dataOffset(1);
  db.text("R", 1).type(9);
  db.text("T", 7);
  const maker::Bytes bytes = db.definitionFile();
  const format::DefinitionBytes definition{bytes};
  const format::DefinitionLayout layout = format::walkDefinition(definition);
  ASSERT_EQ(layout.fieldCount, 131);
  const format::FieldTablePass pass = definition.passFieldTable(layout.fieldCount);
  EXPECT_EQ(pass.end, FieldTableEnd::kRefused);
  EXPECT_EQ(pass.recordsAccepted, 129);
  EXPECT_EQ(pass.recordDataLen, static_cast<int16_t>(129 * 255));
}

}  // namespace
}  // namespace zuved
