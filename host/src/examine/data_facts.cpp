// Walking the data file record by record by the status-byte rule, without
// the library, so that what it does not deliver can be counted.
#include "zuved/examine/data_facts.h"

#include "zuved/examine/code_page_hint.h"

#include <algorithm>
#include <string>

#include "database_format.h"

namespace zuved::examine {
namespace {

namespace fmt = zuved::format;

bool asciiLetter(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// The text fields of a record that lie inside it.
struct TextSpan {
  uint32_t offset, length;
};

std::string plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

namespace {
constexpr uint8_t kLower = 1, kUpper = 2, kCaseless = 3, kCaseMask = 3, kLatin = 4, kGreek = 8;
}  // namespace

TextEvidence::TextEvidence(const std::vector<const CodePage*>& pages)
    : letters(pages.size(), 0),
      symbolsInWords(pages.size(), 0),
      signs(pages.size(), 0),
      mixedScripts(pages.size(), 0) {
  for (const CodePage* page : pages) {
    std::array<uint8_t, 256> kind{};
    for (int b = 128; b < 256; ++b) {
      const LetterCase c = letterCase(page->of(static_cast<unsigned char>(b)));
      if (c == LetterCase::None) continue;
      kind[b] = c == LetterCase::Lower ? kLower : c == LetterCase::Upper ? kUpper : kCaseless;
      if (isLatinLetter(page->of(static_cast<unsigned char>(b)))) kind[b] |= kLatin;
      if (isGreekLetter(page->of(static_cast<unsigned char>(b)))) kind[b] |= kGreek;
    }
    kinds_.push_back(kind);
  }
}

void TextEvidence::addText(const uint8_t* text, size_t length) {
  size_t end = 0;
  while (end < length && text[end] != 0) ++end;
  size_t i = 0;
  while (i < end) {
    if (text[i] <= 127 && !asciiLetter(text[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    size_t high = 0;
    for (; i < end && (text[i] > 127 || asciiLetter(text[i])); ++i)
      if (text[i] > 127) {
        ++counts[text[i]];
        ++high;
      }
    // A high byte alone between blanks, digits or punctuation is a sign
    // (£5, ± 2, ½ off), never a word: a one-letter word made of one is rare.
    if (high == 1 && i - start == 1)
      addSign(text[start]);
    else if (high > 0)
      addWord(text + start, i - start, high);
  }
}

// A page reads a word when it makes letters of all of it, of one script
// and without a capital after a small letter or the other way round; a word
// it makes Latin letters and another script's (Müller as MБller) counts
// against it.
void TextEvidence::addWord(const uint8_t* word, size_t length, size_t highBytes) {
  for (size_t p = 0; p < kinds_.size(); ++p) {
    const auto kindOf = [&](uint8_t c) -> uint8_t {
      if (c > 127) return kinds_[p][c];
      return static_cast<uint8_t>(((c >= 'a' && c <= 'z') ? kLower : kUpper) | kLatin);
    };
    bool symbol = false, latin = false, other = false, lower = false, upper = false;
    for (size_t i = 0; i < length; ++i) {
      const uint8_t kind = kindOf(word[i]);
      if (kind == 0 && i > 0 && i + 1 < length && kindOf(word[i - 1]) != 0 &&
          kindOf(word[i + 1]) != 0)
        ++symbolsInWords[p];
      symbol = symbol || kind == 0;
      latin = latin || (kind & kLatin) != 0;
      other = other || (kind != 0 && (kind & kLatin) == 0);
      if (i == 0) continue;
      lower = lower || (kind & kCaseMask) == kLower;
      upper = upper || (kind & kCaseMask) == kUpper;
    }
    if (latin && other)
      mixedScripts[p] += highBytes;
    else if (!symbol && !(lower && upper))
      letters[p] += highBytes;
  }
}

// A Greek letter alone is a sign too: the pages offered hold Greek
// letters only as the signs of mathematics.
void TextEvidence::addSign(uint8_t byte) {
  for (size_t p = 0; p < kinds_.size(); ++p)
    if (kinds_[p][byte] == 0 || (kinds_[p][byte] & kGreek) != 0) ++signs[p];
}

namespace {

void addFinding(std::vector<Finding>& findings, std::string key, Severity severity,
                std::string message, std::optional<uint64_t> offset) {
  findings.push_back(Finding{std::move(key), severity, std::move(message), 0, offset});
}

// The text fields that lie inside a record of `length` bytes.
std::vector<TextSpan> textSpans(const DefinitionFacts& definition, uint32_t length) {
  std::vector<TextSpan> texts;
  for (const FieldFacts& f : definition.fields)
    if (f.record.type == fmt::kTypeText && f.record.dataLen > 0 &&
        uint32_t{f.record.dataOffset} + f.record.dataLen <= length)
      texts.push_back({f.record.dataOffset, f.record.dataLen});
  return texts;
}

// What the scan looks for in each record besides its status.
struct RecordScan {
  std::optional<uint64_t> liveIndex;
  const std::vector<TextSpan>& texts;
  TextEvidence& text;
};

// Counts one whole record, at `offset`, by its status byte.
void countRecord(const uint8_t* rec, uint64_t offset, const RecordScan& scan, DataFacts& d) {
  const uint8_t status = rec[0];
  ++d.statusCounts[status];
  ++d.wholeRecords;
  if (fmt::statusEndsData(status)) {
    ++d.ended;
    if (!d.firstEndMark) {
      d.firstEndMark = offset;
      return;
    }
  } else if (fmt::statusDeleted(status)) {
    ++d.deleted;
  } else {
    ++d.live;
    if (!d.firstEndMark) {
      if (scan.liveIndex && *scan.liveIndex == d.liveBeforeEnd) d.liveRecordOffset = offset;
      ++d.liveBeforeEnd;
    } else {
      ++d.liveAfterEndMark;
    }
    for (const TextSpan& t : scan.texts) scan.text.addText(rec + t.offset, t.length);
  }
  if (d.firstEndMark) ++d.recordsAfterEndMark;
}

// Whole records, read in blocks of many (no more than the file holds); the
// record length is at most 32767 + 258 bytes, so the buffer is bounded
// whatever the file says. What follows the last whole record is counted as
// trailing bytes.
void scanRecords(std::FILE* file, uint64_t size, uint32_t length, const RecordScan& scan,
                 DataFacts& d) {
  const uint64_t perBlock =
      std::min<uint64_t>(std::max<uint64_t>(1, (1u << 20) / length), size / length + 1);
  std::vector<uint8_t> block(perBlock * length);
  uint64_t offset = 0;
  for (;;) {
    const size_t got = std::fread(block.data(), 1, block.size(), file);
    const size_t whole = got / length;
    for (size_t r = 0; r < whole; ++r, offset += length)
      countRecord(block.data() + r * length, offset, scan, d);
    if (got < block.size()) {
      d.trailingBytes = got - whole * length;
      break;
    }
  }
}

// The findings about what the scan counted.
void reportScan(const DataFacts& d, uint32_t length, std::vector<Finding>& findings) {
  // Bytes after the last whole record are a record cut short, whatever
  // their first byte: a status byte is read only from a whole record. After
  // an end mark they are past the end of the data, as the records there are.
  if (d.trailingBytes > 0)
    addFinding(findings, "data-cut-record", d.firstEndMark ? Severity::Note : Severity::Problem,
               "the data file ends inside a record: " + std::to_string(d.trailingBytes) + " of " +
                   std::to_string(length) + " bytes after the last whole record (offset " +
                   std::to_string(d.wholeRecords * length) + ")" +
                   (d.firstEndMark ? ", after the end mark" : ""),
               d.wholeRecords * length);
  if (d.firstEndMark) {
    addFinding(findings, "end-mark", Severity::Note,
               "the data ends with the end mark at offset " + std::to_string(*d.firstEndMark) +
                   " (record " + std::to_string(*d.firstEndMark / length + 1) + "); " +
                   plural(d.recordsAfterEndMark, "record follows", "records follow") + " it",
               d.firstEndMark);
    if (d.liveAfterEndMark > 0)
      addFinding(findings, "live-after-end-mark", Severity::Problem,
                 plural(d.liveAfterEndMark, "record", "records") +
                     " after the end mark at offset " + std::to_string(*d.firstEndMark) +
                     " look live: data the export will not reach",
                 d.firstEndMark);
  }
  uint64_t unusualLive = 0;
  for (int s = 2; s < fmt::kStatusEndOfData; s += 2) unusualLive += d.statusCounts[s];
  if (unusualLive > 0)
    addFinding(findings, "status-unusual-live", Severity::Note,
               plural(unusualLive, "live record has", "live records have") +
                   " a status byte other than 0 (even, below 16: read as live)",
               std::nullopt);
}

}  // namespace

DataFacts examineData(std::FILE* file, uint64_t size, const DefinitionFacts& definition,
                      std::optional<uint64_t> liveIndex, TextEvidence& text,
                      std::vector<Finding>& findings) {
  DataFacts d;
  d.present = true;
  d.size = size;
  d.recordLength = definition.recordLength;
  if (size == 0)
    addFinding(findings, "data-empty", Severity::Note,
               "the data file is empty: the database holds no records", std::nullopt);
  if (d.recordLength < 1 || file == nullptr) return d;

  const uint32_t length = static_cast<uint32_t>(d.recordLength);
  const std::vector<TextSpan> texts = textSpans(definition, length);
  scanRecords(file, size, length, RecordScan{liveIndex, texts, text}, d);
  reportScan(d, length, findings);
  return d;
}

}  // namespace zuved::examine
