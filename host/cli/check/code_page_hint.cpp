// The code-page hint: each candidate page scores the high bytes standing
// within words that it turns into letters; the best score is suggested.
#include "check/code_page_hint.h"

#include <algorithm>
#include <numeric>

namespace zuved::cli::check {
namespace {

// This order carries through to the hint's pages, their scores, the readings of each byte and the
// order in which tied pages are named.
constexpr const char *kCandidateNames[] = {"cp437", "cp850", "cp865", "cp852", "cp866"};
constexpr size_t kEvidenceBytes = 8;

// Returns 0 for empty or cut-off text and for four-byte characters, which isLetter then takes as
// no letter. The bytes C3 A9 give 3 << 6 | 0x29 = 0xE9.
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
  for (const char *name : kCandidateNames) pages_.push_back(CodePage::load(name));
}

// Judges the first character only. ASCII letters give false, as the ranges start above them; the
// callers ask about bytes from 128 up. The multiplication and division signs (D7, F7) lie among
// the Latin letters and are excluded.
bool isLetter(std::string_view utf8) noexcept {
  const uint32_t c = firstCodePoint(utf8);
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  if (c >= 0x386 && c <= 0x3FF) return c != 0x387;
  return c >= 0x400 && c <= 0x52F;
}

// The scores use only the bytes counted within words, while the total and the evidence use all of
// them.
CodePageHint suggestCodePage(const HighByteCounts &counts, const CodePageCandidates &candidates) {
  CodePageHint hint;
  hint.highBytes = std::accumulate(counts.all.begin(), counts.all.end(), uint64_t{0});
  for (const CodePage &page : candidates.pages()) {
    hint.pages.push_back(page.name());
    uint64_t letters = 0;
    for (int b = 128; b < 256; ++b)
      if (counts.inWord[b] > 0 && isLetter(page.of(static_cast<unsigned char>(b)))) letters += counts.inWord[b];
    hint.letters.push_back(letters);
  }
  // A best score of 0 leaves suggested empty. Scores of 12, 12 and 10 suggest the first two pages.
  const uint64_t best = hint.letters.empty() ? 0 : *std::max_element(hint.letters.begin(), hint.letters.end());
  if (best > 0)
    for (size_t i = 0; i < hint.pages.size(); ++i)
      if (hint.letters[i] == best) hint.suggested.push_back(hint.pages[i]);

  std::vector<int> order;
  for (int b = 128; b < 256; ++b)
    if (counts.all[b] > 0) order.push_back(b);
  // Stable, so bytes with equal counts stay in ascending order and the same input gives the same
  // evidence: counts of 3 for 0x81, 7 for 0x84 and 3 for 0x90 give 0x84, 0x81, 0x90.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts.all[a] > counts.all[b]; });
  if (order.size() > kEvidenceBytes) order.resize(kEvidenceBytes);
  for (int b : order) {
    ByteEvidence e;
    e.byte = static_cast<uint8_t>(b);
    e.count = counts.all[b];
    for (const CodePage &page : candidates.pages()) e.readings.emplace_back(page.of(static_cast<unsigned char>(b)));
    hint.evidence.push_back(std::move(e));
  }
  return hint;
}

}  // namespace zuved::cli::check
