// Which DOS code page the text of a database is in, judged from its bytes
// above 127: the page that reads the most of them as letters within words
// and as signs standing alone, less the symbols it reads between letters
// and the letters of another script it reads among Latin ones.
#pragma once

#include <vector>

#include "zuved/code_page.h"
#include "zuved/examine/facts.h"

namespace zuved::examine {
class TextEvidence;
}

namespace zuved::examine {

// The pages offered, loaded once; cp437 first, as the default of --encoding.
class CodePageCandidates {
 public:
  CodePageCandidates();  // throws std::invalid_argument if iconv lacks one
  const std::vector<CodePage>& pages() const { return pages_; }
  std::vector<const CodePage*> pointers() const;

 private:
  std::vector<CodePage> pages_;
};

// Whether the UTF-8 form of one character is a letter: of a Latin script,
// or of any of Latin, Greek and Cyrillic.
bool isLatinLetter(std::string_view utf8) noexcept;
bool isLetter(std::string_view utf8) noexcept;
// A Greek letter: on the pages offered, one of the mathematical signs
// (α, π, Σ, Ω) that cp437 and cp865 keep among ± and ≤, none of them a
// Greek page.
bool isGreekLetter(std::string_view utf8) noexcept;
enum class LetterCase : uint8_t { None, Lower, Upper, Caseless };
LetterCase letterCase(std::string_view utf8) noexcept;

CodePageHint suggestCodePage(const TextEvidence& text, const CodePageCandidates& candidates);

}  // namespace zuved::examine
