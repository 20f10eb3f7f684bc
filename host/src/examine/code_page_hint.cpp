// The code-page hint: each candidate page scores the high bytes standing
// within words that it turns into letters and those standing alone that it
// turns into signs, less the symbols it puts between letters and the bytes
// of words it turns into a mix of Latin letters and another script's; the
// best score is suggested.
#include "zuved/examine/code_page_hint.h"

#include "zuved/examine/data_facts.h"

#include <algorithm>
#include <numeric>

namespace zuved::examine {
namespace {

// The order matters: a page's index here is its index in the evidence counters and in the hint's
// lists, and pages with equal scores are suggested in this order.
constexpr const char* kCandidateNames[] = {"cp437", "cp850", "cp865", "cp852", "cp866"};
constexpr size_t kEvidenceBytes = 8;

// Decodes sequences of up to three bytes: C3 A9 gives 3 << 6 | 0x29 = 0xE9. Empty, cut-off and
// longer sequences give 0, which lies outside every letter range below.
uint32_t firstCodePoint(std::string_view s) noexcept {
  if (s.empty()) return 0;
  const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i])); };
  if (b(0) < 0x80) return b(0);
  if ((b(0) & 0xE0) == 0xC0 && s.size() >= 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if ((b(0) & 0xF0) == 0xE0 && s.size() >= 3)
    return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  return 0;
}

}  // namespace

CodePageCandidates::CodePageCandidates() {
  for (const char* name : kCandidateNames) pages_.push_back(CodePage::load(name));
}

// The pointers lead into this object's own list, so they are valid only as long as it lives.
std::vector<const CodePage*> CodePageCandidates::pointers() const {
  std::vector<const CodePage*> out;
  for (const CodePage& page : pages_) out.push_back(&page);
  return out;
}

// Small and capital letters of the Latin-1 and Latin Extended-A blocks,
// Greek and Cyrillic, by the layout of those blocks.
LetterCase letterCase(std::string_view utf8) noexcept {
  if (!isLetter(utf8)) return LetterCase::None;
  const uint32_t c = firstCodePoint(utf8);
  // Must precede the ranges, since 0xDF would otherwise count as a small letter. The signs 0xD7
  // and 0xF7 never get this far, because isLetter() rejects them.
  if (c == 0xAA || c == 0xBA || c == 0xDF) return LetterCase::Caseless;
  if (c >= 0xC0 && c <= 0xDE) return LetterCase::Upper;
  if (c >= 0xDF && c <= 0xFF) return LetterCase::Lower;
  if (c >= 0x100 && c <= 0x17F) {
    // Pairs, capital first, except in 0x139-0x148 and 0x179-0x17E where
    // the capital is odd.
    const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x138 || c == 0x149 || c == 0x17F) return LetterCase::Lower;
    // 0x104 is even and outside the odd-capital ranges, so it is a capital; 0x141 is odd and
    // inside one, so it is a capital too, and 0x142 is small.
    return ((c & 1) == 1) == oddCapital ? LetterCase::Upper : LetterCase::Lower;
  }
  if (c >= 0x391 && c <= 0x3AB) return LetterCase::Upper;
  if (c >= 0x3AC && c <= 0x3CE) return LetterCase::Lower;
  if (c >= 0x400 && c <= 0x42F) return LetterCase::Upper;
  if (c >= 0x430 && c <= 0x45F) return LetterCase::Lower;
  return LetterCase::Caseless;
}

// ASCII letters give false here; the evidence tables ask only about bytes from 128 up.
bool isLatinLetter(std::string_view utf8) noexcept {
  const uint32_t c = firstCodePoint(utf8);
  if (c == 0xAA || c == 0xBA) return true;
  return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}

bool isLetter(std::string_view utf8) noexcept {
  if (isLatinLetter(utf8)) return true;
  const uint32_t c = firstCodePoint(utf8);
  if (c >= 0x386 && c <= 0x3FF) return c != 0x387;
  return c >= 0x400 && c <= 0x52F;
}

bool isGreekLetter(std::string_view utf8) noexcept {
  const uint32_t c = firstCodePoint(utf8);
  return isLetter(utf8) && c >= 0x370 && c <= 0x3FF;
}

CodePageHint suggestCodePage(const TextEvidence& text, const CodePageCandidates& candidates) {
  CodePageHint hint;
  hint.highBytes = std::accumulate(text.counts.begin(), text.counts.end(), uint64_t{0});
  const auto at = [](const std::vector<uint64_t>& v, size_t i) { return i < v.size() ? v[i] : 0; };
  for (size_t i = 0; i < candidates.pages().size(); ++i) {
    hint.pages.push_back(candidates.pages()[i].name());
    hint.letters.push_back(at(text.letters, i));
    hint.signs.push_back(at(text.signs, i));
    hint.symbolsInWords.push_back(at(text.symbolsInWords, i));
    hint.mixedScripts.push_back(at(text.mixedScripts, i));
    hint.scores.push_back(static_cast<int64_t>(hint.letters[i] + hint.signs[i]) -
                          static_cast<int64_t>(hint.symbolsInWords[i] + hint.mixedScripts[i]));
  }
  const int64_t best =
      hint.scores.empty() ? 0 : *std::max_element(hint.scores.begin(), hint.scores.end());
  if (best > 0)
    for (size_t i = 0; i < hint.pages.size(); ++i)
      if (hint.scores[i] == best) hint.suggested.push_back(hint.pages[i]);

  std::vector<int> order;
  for (int b = 128; b < 256; ++b)
    if (text.counts[b] > 0) order.push_back(b);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return text.counts[a] > text.counts[b]; });
  if (order.size() > kEvidenceBytes) order.resize(kEvidenceBytes);
  for (int b : order) {
    ByteEvidence e;
    e.byte = static_cast<uint8_t>(b);
    e.count = text.counts[b];
    for (const CodePage& page : candidates.pages())
      e.readings.emplace_back(page.of(static_cast<unsigned char>(b)));
    hint.evidence.push_back(std::move(e));
  }
  return hint;
}

}  // namespace zuved::examine
