// The data file as the check reads it: whole records by status, the first
// end mark and what follows it, a record cut short, and the bytes above 127
// in the text fields of live records for the code-page hint.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "zuved/code_page.h"
#include "zuved/examine/facts.h"

namespace zuved::examine {

// The bytes above 127 in the text of a database, and for each candidate
// code page what it makes of them where they stand:
// - in words (runs of ASCII letters and bytes above 127), the bytes of the
//   words it reads as words: every such byte a letter (a Latin one where
//   the word holds plain ASCII letters too), and no mix of capitals and
//   small letters after the word's first;
// - the bytes it reads as symbols between two letters of a word, which no
//   text holds: they count against the page;
// - a byte alone beside a digit ("£5", "3½", "¥100"), which it reads as a
//   sign: a letter there stands in no word.
class TextEvidence {
 public:
  explicit TextEvidence(const std::vector<const CodePage*>& pages);
  void addText(const uint8_t* text, size_t length);  // up to its first zero byte

  std::array<uint64_t, 256> counts{};    // each byte above 127
  std::vector<uint64_t> letters;         // per page: bytes in words it reads
  std::vector<uint64_t> symbolsInWords;  // per page: symbols between letters
  std::vector<uint64_t> signs;           // per page: lone bytes read as signs
  std::vector<uint64_t> mixedScripts;    // per page: bytes of words in two scripts

 private:
  void addWord(const uint8_t* word, size_t length, size_t highBytes);
  void addSign(uint8_t byte);
  // Per page and byte: 0 no letter, else kLower, kUpper or kCaseless, with
  // kLatin added for a letter of a Latin script, kGreek for a Greek one.
  std::vector<std::array<uint8_t, 256>> kinds_;
};

// Reads `file` from its start to its end, record by record. `liveIndex`
// asks for the offset of the live record with that index (counting from 0,
// before the first end mark). A record length below 1 reads nothing.
DataFacts examineData(std::FILE* file, uint64_t size, const DefinitionFacts& definition,
                      std::optional<uint64_t> liveIndex, TextEvidence& text,
                      std::vector<Finding>& findings);

}  // namespace zuved::examine
