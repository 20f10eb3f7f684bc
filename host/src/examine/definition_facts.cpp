// Reading a definition file byte by byte as the format describes it, without
// the library, so that what the library refuses can be seen and named.
#include "zuved/examine/definition_facts.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>

#include "database_format.h"

namespace zuved::examine {
namespace {

namespace fmt = zuved::format;

// Indexed by length word number, 0 to 5. The possessive form is needed because callers append to
// it: " length word", " length, is" or a byte count, as in "the choice table's 40 bytes from
// offset".
const char* const kWordRole[fmt::kLengthWordCount] = {
    "the first leading block's", "the second leading block's", "the field table's",
    "the choice table's",        "the name table's",           "the text pool's"};

// Pads to two digits, so 7 shows as 0x07. snprintf cuts a value too wide for the buffer rather
// than writing past it.
std::string hex2(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

// The file's bytes, with the zero bytes that end its names and texts.
class DefinitionBytes {
 public:
  // Holds a view, not a copy, so the caller's bytes must outlive this object.
  explicit DefinitionBytes(std::span<const uint8_t> bytes) : b_(bytes) {}
  std::span<const uint8_t> bytes() const { return b_; }
  uint64_t size() const { return b_.size(); }
  // No bounds check here or in word() and data(). Each caller compares its offset with size()
  // before reading.
  uint8_t at(uint64_t pos) const { return b_[pos]; }
  // Low byte first: the bytes 34 12 give 0x1234.
  uint16_t word(uint32_t pos) const { return static_cast<uint16_t>(b_[pos] | b_[pos + 1] << 8); }
  const uint8_t* data(uint32_t pos) const { return b_.data() + pos; }

  // Offset of the first zero byte at or after `pos`, or size() when none;
  // built once, so that walking many names and lists stays linear.
  uint64_t nextZero(uint64_t pos) {
    // An empty table means it is not built yet. Once built it has size() + 1 entries, so even an
    // empty file is not rebuilt on each call. Entries are 32 bits wide, which presumes fewer than
    // 4 GiB of bytes.
    if (nextZero_.empty()) {
      nextZero_.resize(b_.size() + 1);
      uint32_t next = static_cast<uint32_t>(b_.size());
      nextZero_[b_.size()] = next;
      // Runs from the back so that each entry can take over the answer of the one after it. The
      // bytes 41 00 42 give 1, 1, 3, 3, where 3 is the size and means that no zero follows.
      for (size_t i = b_.size(); i-- > 0;) {
        if (b_[i] == 0) next = static_cast<uint32_t>(i);
        nextZero_[i] = next;
      }
    }
    return pos >= b_.size() ? b_.size() : nextZero_[pos];
  }

 private:
  std::span<const uint8_t> b_;
  std::vector<uint32_t> nextZero_;
};

// The offset is unsigned but is read as signed here, since a negative length earlier in the chain
// can place a word before byte 0: 0xFFFFFFFE is reported as offset -2.
std::string whereWordIs(const DefinitionBytes& file, int k, uint32_t pos) {
  std::string text = "L" + std::to_string(k) + ", " + kWordRole[k] + " length word, ";
  if (static_cast<int32_t>(pos) < 0)
    return text + "would stand at offset " + std::to_string(static_cast<int32_t>(pos)) +
           ", before the start of the file";
  return text + "would stand at offset " + std::to_string(pos) + ", but the file ends at " +
         std::to_string(file.size());
}

// One pass over a definition, with its steps sharing `facts` and `findings`. Order matters:
// header() fills the length words, fields() the records, tables() the table offsets and names_()
// the field names, and the later steps build on these. A step whose table could not be located
// returns without a finding, because the missing word has been reported already.
struct Walk {
  DefinitionBytes& file;
  const fmt::DefinitionLayout& layout;
  const CodePage& names;
  DefinitionFacts& facts;
  std::vector<Finding>& findings;

  void add(std::string key, Severity severity, std::string message, int field = 0,
           std::optional<uint64_t> offset = std::nullopt) {
    findings.push_back(Finding{std::move(key), severity, std::move(message), field, offset});
  }
  // Only the first refusal sets openResult and the refusal text, so the order of calls decides
  // which reason is given. Later ones are still listed as findings.
  void refuse(int32_t result, std::string key, std::string message, int field = 0,
              std::optional<uint64_t> offset = std::nullopt) {
    if (facts.openResult == 0) {
      facts.openResult = result;
      // Copied here, because the message is moved into the finding below.
      facts.refusal = message;
    }
    add(std::move(key), Severity::Refused, std::move(message), field, offset);
  }
  // The tables after the field table are located before the field records
  // are judged (so that a refused field can be named), but the library meets
  // them only after a field table it accepts.
  std::optional<std::string> tableRefusal;
  // Keeps the first table refusal aside. examineDefinition() makes it the result only if the field
  // records gave no refusal of their own.
  void refuseAfterFields(std::string key, std::string message, uint64_t offset) {
    if (!tableRefusal) tableRefusal = message;
    add(std::move(key), Severity::Refused, std::move(message), 0, offset);
  }

  // Dereferences the word's value without a check, so call it only for a word known to be present.
  // Later steps ensure this by testing a table offset, which tables() sets only once that table's
  // length word has been read.
  int32_t length(int k) const { return fmt::lengthAsOffset(*facts.words[k].value); }

  void header();
  void fields();
  void refusedRecords();
  void tables();
  void names_();
  void choiceLists();
  void masks();
  void fieldDelivery(const FieldFacts& f, const std::string& who);
  void recordGeometry();
};

// Copies the length words into the facts and judges them up to L2. A file too short for its first
// word is refused with -3, other faults with -2.
void Walk::header() {
  for (size_t k = 0; k < fmt::kLengthWordCount; ++k)
    facts.words[k] = {layout.words[k].reached, layout.words[k].pos, layout.words[k].value};
  if (layout.fault == fmt::WalkFault::kFirstWordMissing) {
    refuse(-3, "definition-empty",
           file.size() == 0 ? "the definition file is empty"
                            : "the definition file ends inside its first length word (it has " +
                                  std::to_string(file.size()) + " byte)");
    return;
  }
  // Only a missing word up to L2 is refused here. One missing further on is left to tables(),
  // since the field table can still be read and may hold an earlier reason for refusal.
  if (layout.fault == fmt::WalkFault::kWordMissing && layout.faultWord <= fmt::kFieldTableLength) {
    const uint32_t pos = layout.words[layout.faultWord].pos;
    refuse(-2, "length-word-missing", whereWordIs(file, layout.faultWord, pos), 0, pos);
    return;
  }
  // A problem and not a refusal: the field table has a fixed place, so leading blocks of another
  // size move L2 and the tables after it but not the field records.
  if (facts.words[2].offset != fmt::kFieldTableLengthPos)
    add("leading-blocks-size", Severity::Problem,
        "the leading blocks hold " + std::to_string(length(0)) + " and " +
            std::to_string(length(1)) + " bytes, so L2 stands at offset " +
            std::to_string(facts.words[2].offset) + ", not " +
            std::to_string(fmt::kFieldTableLengthPos) + "; the field table is read from offset " +
            std::to_string(fmt::kFieldTablePos) + " all the same",
        0, facts.words[2].offset);
  facts.fieldCount = layout.fieldCount;
  // A length of 40 leaves 8 bytes over and is reported. Zero and negative lengths are left out, as
  // refusedRecords() refuses a table without whole records.
  if (length(2) > 0 && length(2) % static_cast<int32_t>(fmt::kFieldRecordSize) != 0)
    add("field-table-length-not-multiple", Severity::Problem,
        "L2, the field table's length, is " + std::to_string(length(2)) +
            ", not a whole number of 16-byte field records",
        0, facts.words[2].offset);
}

void Walk::fields() {
  // A negative count runs no iterations.
  for (int32_t i = 0; i < facts.fieldCount; ++i) {
    const std::optional<fmt::FieldRecord> record =
        fmt::DefinitionBytes{file.bytes()}.record(static_cast<uint32_t>(i));
    // Stops at the first record that cannot be read whole, leaving fewer fields than fieldCount.
    // refusedRecords() recognises a cut table by that difference.
    if (!record) break;
    FieldFacts f;
    // Fields are numbered from 1 in messages, while record positions count from 0;
    // refusedRecords() subtracts the 1 again.
    f.number = i + 1;
    f.record = *record;
    facts.fields.push_back(f);
  }
}

// In the library's order: the first reason found is the one it stops at.
void Walk::refusedRecords() {
  if (facts.fieldCount <= 0) {
    refuse(-2, "field-table-empty",
           "L2, the field table's length, is " + std::to_string(length(2)) +
               ": the table holds no whole field record",
           0, facts.words[2].offset);
    return;
  }
  // Type and class are tested separately, so one field can give two findings. Type comes first and
  // therefore supplies the refusal text when both are bad.
  for (const FieldFacts& f : facts.fields) {
    const uint32_t pos = fmt::fieldRecordPos(static_cast<uint32_t>(f.number - 1));
    if (f.record.type > fmt::kTypeMaxAccepted)
      refuse(-2, "field-type-refused",
             fieldLabel(f, names) + " has type " + std::to_string(f.record.type) + " (" +
                 hex2(f.record.type) + "); this reader reads types 0 to " +
                 std::to_string(fmt::kTypeMaxAccepted),
             f.number, pos);
    if (f.record.fieldClass > fmt::kFieldClassMaxAccepted)
      refuse(-2, "field-class-refused",
             fieldLabel(f, names) + " has field class " + std::to_string(f.record.fieldClass) +
                 " (" + hex2(f.record.fieldClass) + "); this reader reads field classes 0 to " +
                 std::to_string(fmt::kFieldClassMaxAccepted),
             f.number, pos);
  }
  // Comes after the loop because a bad record ahead of the cut is met first. With 3 whole records
  // of 5, this names record 4 of 5.
  if (static_cast<int32_t>(facts.fields.size()) < facts.fieldCount) {
    const uint32_t pos = fmt::fieldRecordPos(static_cast<uint32_t>(facts.fields.size()));
    refuse(-2, "field-table-cut",
           "the file (" + std::to_string(file.size()) + " bytes) ends inside field record " +
               std::to_string(facts.fields.size() + 1) + " of " + std::to_string(facts.fieldCount) +
               " (offset " + std::to_string(pos) + ")",
           static_cast<int>(facts.fields.size()) + 1, pos);
  }
}

// Locates the three tables behind the field table and checks that each fits in the file. Lengths
// that are negative or too large are problems only, and the walk goes on with the next table.
void Walk::tables() {
  if (!facts.words[2].value) return;
  // Both arrays follow the order of length words 3, 4 and 5, hence the index k - 3.
  std::optional<uint32_t>* const starts[] = {&facts.choiceTablePos, &facts.nameTablePos,
                                             &facts.textPoolPos};
  const uint32_t located[] = {layout.choiceTablePos, layout.nameTablePos, layout.textPoolPos};
  for (int k = 3; k <= 5; ++k) {
    const uint32_t pos = facts.words[k].offset;
    // Each word's place depends on the length before it, so nothing after a missing word can be
    // found. Tables located before it keep their offsets.
    if (!facts.words[k].value) {
      refuseAfterFields("length-word-missing", whereWordIs(file, k, pos), pos);
      return;
    }
    *starts[k - 3] = located[k - 3];
    // The 2 is the length word itself: a word at offset 100 with length 50 ends its table at 152.
    // A negative length counts as an empty table.
    const uint64_t end =
        static_cast<uint64_t>(pos) + 2 + static_cast<uint64_t>(std::max(0, length(k)));
    if (length(k) < 0)
      add("table-length-negative", Severity::Problem,
          "L" + std::to_string(k) + ", " + kWordRole[k] + " length, is " +
              std::to_string(length(k)),
          0, pos);
    else if (end > file.size())
      add("table-outside-file", Severity::Problem,
          std::string(kWordRole[k]) + " " + std::to_string(length(k)) + " bytes from offset " +
              std::to_string(pos + 2) + " run past the end of the file (" +
              std::to_string(file.size()) + " bytes)",
          0, pos + 2);
  }
  // Reached only when all the length words were found. The signed test rules out an end that
  // negative lengths have moved before the start of the file.
  const uint32_t pos = layout.blockEnd(fmt::kTextPoolLength);
  if (static_cast<int32_t>(pos) >= 0 && pos < file.size())
    add("definition-trailing-bytes", Severity::Note,
        std::to_string(file.size() - pos) + " bytes follow the text pool; nothing reads them", 0,
        pos);
}

// Names are read as the library reads them: up to 40 bytes from
// nameTablePos + nameOffset, ended by a zero byte or the end of the file.
void Walk::names_() {
  if (!facts.nameTablePos) return;
  const uint64_t tableStart = *facts.nameTablePos;
  const uint64_t tableEnd = tableStart + static_cast<uint64_t>(std::max(0, length(4)));
  std::map<std::string, int> seen;
  for (FieldFacts& f : facts.fields) {
    // A start past the end leaves the name empty, so later labels give the field's number alone.
    const uint64_t start = tableStart + f.record.nameOffset;
    if (start >= file.size()) {
      add("name-outside-file", Severity::Problem,
          "field " + std::to_string(f.number) + ": its name would begin at offset " +
              std::to_string(start) + ", past the end of the file; it reads as an empty name",
          f.number, start);
      continue;
    }
    const uint64_t zero = file.nextZero(start);
    // nextZero() yields the file size when no zero follows, so this end never passes the last
    // byte.
    const uint64_t end = std::min<uint64_t>(zero, start + fmt::kNameFieldSize);
    f.name.assign(reinterpret_cast<const char*>(file.data(static_cast<uint32_t>(start))),
                  end - start);
    // Compared as an offset within the table, so an empty table reports each name. The else below
    // keeps a name to one of the two table findings.
    if (f.record.nameOffset >= tableEnd - tableStart)
      add("name-outside-table", Severity::Problem,
          fieldLabel(f, names) + ": its name begins " + std::to_string(f.record.nameOffset) +
              " bytes into the name table, which holds " + std::to_string(tableEnd - tableStart),
          f.number, start);
    else if ((zero < start + fmt::kNameFieldSize ? zero + 1 : end) > tableEnd)
      add("name-outside-table", Severity::Problem,
          fieldLabel(f, names) + ": its name runs past the end of the name table", f.number, start);
    // True when the first 40 bytes hold no zero. A name stopped earlier by the end of the file
    // does not count as too long.
    if (zero > start + fmt::kNameFieldSize - 1)
      add("name-too-long", Severity::Note,
          fieldLabel(f, names) + ": its name has no end within 40 bytes and is cut to its first " +
              std::to_string(end - start),
          f.number, start);
    // Skips the comparison below, so several empty names are not also reported as repeats of each
    // other.
    if (f.name.empty()) {
      add("name-empty", Severity::Problem,
          "field " + std::to_string(f.number) + " has an empty name", f.number, start);
      continue;
    }
    // emplace keeps the first field with a name, so a third repeat is also reported against the
    // first. Names are compared as raw bytes, before any code page conversion.
    auto [it, fresh] = seen.emplace(f.name, f.number);
    if (!fresh)
      add("name-repeated", Severity::Problem,
          fieldLabel(f, names) + " has the same name as field " + std::to_string(it->second),
          f.number, start);
  }
}

// Follows each choice field from its table entry to a list in the text pool: one count byte, then
// that many zero-ended texts. Leaving the file stops the reading, while leaving only the table or
// pool is reported and the texts are still collected.
void Walk::choiceLists() {
  if (!facts.choiceTablePos || !facts.textPoolPos) return;
  const uint64_t entriesEnd = *facts.choiceTablePos + static_cast<uint64_t>(std::max(0, length(3)));
  const uint64_t pool = *facts.textPoolPos;
  const uint64_t poolEnd = pool + static_cast<uint64_t>(std::max(0, length(5)));
  for (FieldFacts& f : facts.fields) {
    if (f.record.type != fmt::kTypeChoice) continue;
    const std::string who = fieldLabel(f, names);
    const uint64_t entry =
        *facts.choiceTablePos + uint64_t{fmt::kChoiceEntrySize} * f.record.format;
    if (entry + fmt::kChoiceEntrySize > file.size()) {
      add("choice-entry-outside-file", Severity::Problem,
          who + ": its choice-table entry " + std::to_string(f.record.format) + " (offset " +
              std::to_string(entry) +
              ") lies past the end of the file; every choice it holds fails its record",
          f.number, entry);
      continue;
    }
    if (entry + fmt::kChoiceEntrySize > entriesEnd)
      add("choice-entry-outside-table", Severity::Problem,
          who + ": its choice-table entry " + std::to_string(f.record.format) +
              " lies outside the choice table of " +
              std::to_string(entriesEnd - *facts.choiceTablePos) + " bytes",
          f.number, entry);
    // The list offset is signed: a stored FFFE means 2 bytes before the text pool.
    const int32_t listOffset =
        static_cast<int16_t>(file.word(static_cast<uint32_t>(entry) + fmt::kChoiceListOffsetAt));
    // Worked out in signed 64 bits, so that a list before the start of the file shows as negative
    // instead of wrapping to a huge offset.
    const int64_t list = static_cast<int64_t>(pool) + listOffset;
    if (list < 0 || static_cast<uint64_t>(list) >= file.size()) {
      add("choice-list-outside-file", Severity::Problem,
          who + ": its choice list would begin at offset " + std::to_string(list) +
              ", outside the file; every choice it holds fails its record",
          f.number);
      continue;
    }
    const unsigned count = file.at(static_cast<uint64_t>(list));
    uint64_t pos = static_cast<uint64_t>(list) + 1;
    unsigned whole = 0;
    // With the bytes 02 41 00 42 00 the loop collects "A" and "B" and leaves pos 5 bytes past the
    // list's start. A text without a closing zero is not counted as whole.
    while (whole < count && pos < file.size()) {
      const uint64_t zero = file.nextZero(pos);
      if (zero >= file.size()) break;
      // Shortens only the stored text; pos below still moves past the full text to reach the next
      // one.
      const uint64_t shown = std::min<uint64_t>(zero - pos, fmt::kLongestChoiceText);
      f.choices.emplace_back(reinterpret_cast<const char*>(file.data(static_cast<uint32_t>(pos))),
                             shown);
      pos = zero + 1;
      ++whole;
    }
    // The end position is judged only when all texts were read. A list broken off by the end of
    // the file gets its own finding below.
    if (listOffset < 0 || static_cast<uint64_t>(list) >= poolEnd ||
        (whole == count && pos > poolEnd))
      add("choice-list-outside-pool", Severity::Problem,
          who + ": its choice list (offset " + std::to_string(listOffset) +
              " in the text pool) lies outside the text pool of " + std::to_string(poolEnd - pool) +
              " bytes",
          f.number, static_cast<uint64_t>(list));
    if (whole < count)
      add("choice-list-outside-file", Severity::Problem,
          who + ": the file ends inside text " + std::to_string(whole + 1) + " of its " +
              std::to_string(count) + " choices; choosing it fails the record",
          f.number, static_cast<uint64_t>(list));
    if (count == 0)
      add("choice-list-empty", Severity::Note, who + ": its choice list holds no choices", f.number,
          static_cast<uint64_t>(list));
  }
}

void Walk::masks() {
  if (!facts.textPoolPos) return;
  const uint64_t pool = *facts.textPoolPos;
  const uint64_t poolEnd = pool + static_cast<uint64_t>(std::max(0, length(5)));
  for (FieldFacts& f : facts.fields) {
    if (f.record.type != fmt::kTypeDigits || f.record.format != fmt::kDigitsMask) continue;
    const std::string who = fieldLabel(f, names);
    const uint64_t start = pool + f.record.maskOffset();
    // The reader takes mask characters until a zero byte or displayLen of
    // them; the end of the file before either fails every record.
    const uint64_t zero = start < file.size() ? file.nextZero(start) : file.size();
    // The mask ends at whichever comes first: with a display length of 5 and a zero 3 bytes in, it
    // has 3 characters.
    const uint64_t needed = std::min<uint64_t>(zero, start + f.record.displayLen);
    const bool cut = start >= file.size() || (zero >= file.size() && needed > file.size());
    // Otherwise the mask stays unset, which keeps it distinct from one that is present but empty.
    if (!cut)
      f.mask.emplace(reinterpret_cast<const char*>(file.data(static_cast<uint32_t>(start))),
                     needed - start);
    if (cut)
      add("mask-outside-file", Severity::Problem,
          who + ": its mask (offset " + std::to_string(f.record.maskOffset()) +
              " in the text pool) runs past the end of the file; every record fails at this field",
          f.number, start);
    else if (needed > poolEnd || f.record.maskOffset() >= poolEnd - pool)
      add("mask-outside-pool", Severity::Problem,
          who + ": its mask (offset " + std::to_string(f.record.maskOffset()) +
              ") lies outside the text pool of " + std::to_string(poolEnd - pool) + " bytes",
          f.number, start);
  }
}

// What keeps a field's values from being delivered, or makes them empty.
void Walk::fieldDelivery(const FieldFacts& f, const std::string& who) {
  if (f.record.type == fmt::kTypeDate || f.record.type == fmt::kTypeTime) {
    if (f.record.displayLen != fmt::kDateTimeDisplayLen)
      add("date-time-display-length", Severity::Problem,
          who + " is a " + (f.record.type == fmt::kTypeDate ? "date" : "time") + " shown " +
              std::to_string(f.record.displayLen) +
              " wide, not 8: every record fails at this field",
          f.number);
  }
  const bool unreadableInteger = f.record.type == fmt::kTypeNumber &&
                                 f.record.subtype == fmt::kStorageInteger &&
                                 !fmt::integerWidthReadable(f.record.dataLen);
  // Tested ahead of the zero-length case: an integer of 0 bytes makes its records fail, which is
  // worse than an empty column.
  if (unreadableInteger)
    add("number-width-unreadable", Severity::Problem,
        who + " is an integer of " + std::to_string(f.record.dataLen) +
            " bytes; only 1, 2, 4 and 8 can be read: every record fails at this field",
        f.number);
  else if (f.record.dataLen == 0)
    add("field-zero-length", Severity::Note,
        who +
            " has no bytes in the record (data length 0, as a computed field has): its column "
            "is empty in every record",
        f.number);
}

void Walk::recordGeometry() {
  for (const FieldFacts& f : facts.fields) {
    // Two sums are kept, the true one and the one the reader works with, so that they can be
    // compared below.
    facts.dataLenSum += f.record.dataLen;
    facts.recordDataLen = fmt::addRecordDataLen(facts.recordDataLen, f.record.dataLen);
  }
  if (facts.fields.empty()) return;
  // The reader keeps the sum in 16 bits (signed) and works the length out
  // from that.
  facts.recordLength = static_cast<int32_t>(
      fmt::recordLength(facts.recordDataLen, static_cast<int64_t>(facts.fields.size())));
  // Two tests are needed. A sum of 70000 keeps only 4464 in 16 bits and differs from the true sum;
  // 40000 fits the 16 bits but reads as -25536, which only the sign test catches.
  if (facts.dataLenSum != static_cast<uint32_t>(static_cast<uint16_t>(facts.recordDataLen)) ||
      facts.recordDataLen < 0)
    add("record-data-length-wraps", Severity::Problem,
        "the fields' lengths add up to " + std::to_string(facts.dataLenSum) +
            " bytes, more than the reader's 16-bit sum holds; it works with " +
            std::to_string(facts.recordDataLen));
  // Without a usable record length there is nothing to hold the fields against, so the checks on
  // single fields are skipped as well. It also keeps the unsigned conversion below from wrapping.
  if (facts.recordLength < 1) return;
  if (static_cast<uint32_t>(facts.recordLength) > fmt::kWindowSize)
    add("record-longer-than-window", Severity::Problem,
        "records are " + std::to_string(facts.recordLength) + " bytes long, more than the " +
            std::to_string(fmt::kWindowSize) +
            " bytes the reader takes at once: no record can be read");

  const uint32_t length = static_cast<uint32_t>(facts.recordLength);
  std::vector<const FieldFacts*> byOffset;
  for (const FieldFacts& f : facts.fields) {
    const std::string who = fieldLabel(f, names);
    const uint32_t begin = f.record.dataOffset;
    const uint32_t end = begin + f.record.dataLen;
    // Called before zero-length fields are skipped, because it is what reports them.
    fieldDelivery(f, who);
    // A field without bytes cannot overlap another, and with offset 0 its last byte, end - 1,
    // would wrap.
    if (f.record.dataLen == 0) continue;
    // In records of 100 bytes, a field at offset 95 with 10 bytes is reported as taking bytes 95
    // to 104.
    if (end > length)
      add("field-outside-record", Severity::Problem,
          who + " takes bytes " + std::to_string(begin) + " to " + std::to_string(end - 1) +
              " of records only " + std::to_string(length) + " bytes long",
          f.number);
    if (begin == 0)
      add("field-overlaps-status-byte", Severity::Problem,
          who + " begins at byte 0 of the record, its status byte", f.number);
    // The pointers stay valid because facts.fields no longer grows at this point.
    byOffset.push_back(&f);
  }
  // A stable sort keeps fields with equal offsets in field order, so the findings come out the
  // same each time.
  std::stable_sort(byOffset.begin(), byOffset.end(), [](const FieldFacts* a, const FieldFacts* b) {
    return a->record.dataOffset < b->record.dataOffset;
  });
  const FieldFacts* reach = nullptr;  // the field reaching furthest so far
  for (const FieldFacts* f : byOffset) {
    // Compares with the furthest-reaching field and not with the neighbour. With fields at bytes 1
    // to 10, 2 to 3 and 5 to 6, the third clears the second but still overlaps the first. Each
    // field gives at most one finding, so not every overlapping pair is listed.
    if (reach != nullptr && f->record.dataOffset < reach->record.dataOffset + reach->record.dataLen)
      add("fields-overlap", Severity::Problem,
          fieldLabel(*reach, names) + " (bytes " + std::to_string(reach->record.dataOffset) +
              " to " + std::to_string(reach->record.dataOffset + reach->record.dataLen - 1) +
              ") and " + fieldLabel(*f, names) + " (bytes " + std::to_string(f->record.dataOffset) +
              " to " + std::to_string(f->record.dataOffset + f->record.dataLen - 1) + ") overlap",
          f->number);
    if (reach == nullptr ||
        f->record.dataOffset + f->record.dataLen > reach->record.dataOffset + reach->record.dataLen)
      reach = f;
  }
}

}  // namespace

// Gives the number alone while the name is empty, which is also the case before names_() has read
// it. Otherwise the raw name is converted through the code page for display.
std::string fieldLabel(const FieldFacts& field, const CodePage& names) {
  std::string label = "field " + std::to_string(field.number);
  if (field.name.empty()) return label;
  std::string shown;
  names.append(field.name, shown);
  return label + " \"" + shown + "\"";
}

// Runs the steps of Walk in the order they depend on each other and adds to `findings` without
// clearing it. `bytes` may be only the beginning of the file, with fileSize giving the whole. An
// openResult still 0 on return means that no reason for refusal was found.
DefinitionFacts examineDefinition(std::span<const uint8_t> bytes, uint64_t fileSize,
                                  const CodePage& names, std::vector<Finding>& findings) {
  DefinitionFacts facts;
  facts.size = fileSize;
  facts.examined = bytes.size();
  DefinitionBytes file(bytes);
  const fmt::DefinitionLayout layout = fmt::walkDefinition(fmt::DefinitionBytes{bytes});
  Walk walk{file, layout, names, facts, findings, std::nullopt};
  if (fileSize > bytes.size())
    walk.add("definition-partly-examined", Severity::Note,
             "the file holds " + std::to_string(fileSize) + " bytes; only the first " +
                 std::to_string(bytes.size()) + " were examined");
  walk.header();
  // Without L2 neither the field records nor any later table can be located, and header() has
  // already recorded the refusal.
  if (!facts.words[2].value) return facts;
  walk.fields();
  walk.tables();
  walk.names_();
  // Runs after names_() so that a refused field is shown with its name, and before the table
  // refusal is considered.
  walk.refusedRecords();
  // A table refusal counts only when the header and the field records gave none, matching the
  // order in which the library meets them.
  if (facts.openResult == 0 && walk.tableRefusal) {
    facts.openResult = -2;
    facts.refusal = *walk.tableRefusal;
  }
  walk.choiceLists();
  walk.masks();
  walk.recordGeometry();
  return facts;
}

}  // namespace zuved::examine
