// The text form of a check report, for people; the JSON form is the host
// library's (checkReportJson).
#include "check/check_output.h"

#include <cstdio>

#include "database_format.h"

namespace zuved::cli::check {

// Three outcomes: no high bytes, high bytes but no suggestion, or the suggested pages with the
// score of each page offered. Pages that are suggested together are joined, so cp437 and cp865
// give "cp437 or cp865 suggested".
std::string codePageLine(const CodePageHint& hint) {
  if (hint.highBytes == 0)
    return "no bytes above 127 in text fields or names: every page reads them alike";
  if (hint.suggested.empty())
    return std::to_string(hint.highBytes) +
           " bytes above 127, none read as a letter within a word or a sign standing alone by any "
           "page offered: no suggestion";
  std::string line;
  for (size_t i = 0; i < hint.suggested.size(); ++i) line += (i ? " or " : "") + hint.suggested[i];
  line += " suggested (" + std::to_string(hint.highBytes) +
          " bytes above 127; letters within words and signs standing alone, less symbols "
          "between letters and words in two scripts:";
  // scores runs parallel to pages and must hold an entry for each of them, not just for the
  // suggested ones.
  for (size_t i = 0; i < hint.pages.size(); ++i)
    line += (i ? ", " : " ") + hint.pages[i] + " " + std::to_string(hint.scores[i]);
  return line + "); give it with --encoding";
}

// Lists the status bytes that occur, in ascending order, as value, count and meaning. Counts of 2
// for status 1 and 1 for status 255 give "1 x2 (...), 255 x1 (...)". Status 0 is left out, so an
// empty list becomes "all 0".
std::string statusLine(const DataFacts& data) {
  std::string line;
  for (unsigned s = 1; s < 256; ++s) {
    if (data.statusCounts[s] == 0) continue;
    if (!line.empty()) line += ", ";
    line += std::to_string(s) + " x" + std::to_string(data.statusCounts[s]) + " (" +
            statusMeaning(s) + ")";
  }
  return line.empty() ? "all 0" : line;
}

// Prints from the verdict down to the findings, leaving out lines whose facts the check could not
// establish. The caller keeps ownership of the stream and closes it.
void printReport(const CheckReport& r, const CodePage& names, std::FILE* out) {
  std::fprintf(out, "%s: %s\n", r.database.c_str(), verdictOf(r));
  // Nothing below holds facts about a database that could not be read, so the error stands alone
  // under the verdict.
  if (!r.readable) {
    std::fprintf(out, "  %s\n", r.error.c_str());
    return;
  }
  const DefinitionFacts& d = r.definition;
  std::fprintf(out, "  definition file: %llu bytes\n", static_cast<unsigned long long>(d.size));
  std::string words;
  for (size_t k = 0; k < format::kLengthWordCount; ++k) {
    // The words are shown up to the first one without a value; any later ones are not printed.
    if (!d.words[k].value) break;
    words += (k ? ", L" : "L") + std::to_string(k) + " " +
             std::to_string(format::lengthAsOffset(*d.words[k].value)) + " at " +
             std::to_string(d.words[k].offset);
  }
  if (!words.empty()) std::fprintf(out, "    length words: %s\n", words.c_str());
  // The header's count and the records present are printed side by side because a cut definition
  // file can make them differ.
  if (d.words[2].value)
    std::fprintf(out, "    fields: %d in the header, %zu records present; record length %d bytes\n",
                 d.fieldCount, d.fields.size(), d.recordLength);
  // textPoolPos stands for all three positions: whoever fills the facts must set the choice and
  // name positions whenever it is set, since they are dereferenced untested here.
  if (d.textPoolPos)
    std::fprintf(out, "    tables: fields at %u, choices at %u, names at %u, text pool at %u\n",
                 format::kFieldTablePos, *d.choiceTablePos, *d.nameTablePos, *d.textPoolPos);
  // The joined refusal text is a temporary that lives until the fprintf call ends, so its c_str()
  // stays valid for the print.
  std::fprintf(out, "    library open: %s\n",
               d.openResult == 0
                   ? "accepted"
                   : ("refused (" + std::to_string(d.openResult) + "): " + d.refusal).c_str());

  const DataFacts& data = r.data;
  if (data.present) {
    std::fprintf(out, "  data file: %s, %llu bytes\n", data.path.c_str(),
                 static_cast<unsigned long long>(data.size));
    // Without a positive record length the data cannot be divided into records, so only the path
    // and size are shown.
    if (data.recordLength > 0) {
      std::fprintf(out, "    records: %llu whole of %d bytes, %llu bytes after them\n",
                   static_cast<unsigned long long>(data.wholeRecords), data.recordLength,
                   static_cast<unsigned long long>(data.trailingBytes));
      std::fprintf(out, "    live %llu, deleted %llu, end %llu; status bytes other than 0: %s\n",
                   static_cast<unsigned long long>(data.live),
                   static_cast<unsigned long long>(data.deleted),
                   static_cast<unsigned long long>(data.ended), statusLine(data).c_str());
      // Tests that a mark was found, not where: a mark at offset 0 is still reported.
      if (data.firstEndMark)
        std::fprintf(
            out, "    first end mark at offset %llu; %llu records after it, %llu of them live\n",
            static_cast<unsigned long long>(*data.firstEndMark),
            static_cast<unsigned long long>(data.recordsAfterEndMark),
            static_cast<unsigned long long>(data.liveAfterEndMark));
    }
  }
  const LibraryView& lib = r.library;
  // Neither opened nor an error means there is nothing to say about the library, and no line is
  // printed.
  if (lib.opened)
    std::fprintf(out, "  library: delivered %llu records, stopped at offset %u (%s); %s\n",
                 static_cast<unsigned long long>(lib.delivered), lib.stopOffset, lib.reason.c_str(),
                 lib.agrees ? "agrees with the check" : "disagrees with the check");
  else if (!lib.error.empty())
    std::fprintf(out, "  library: %s\n", lib.error.c_str());
  // Result 0 means the lenient open worked. Any other result is printed only if it came with an
  // error text.
  if (lib.lenientOpenResult == 0)
    std::fprintf(out, "  --lenient: opens it, with the field classes of %u field%s read as 0\n",
                 lib.lenientClearedFields, lib.lenientClearedFields == 1 ? "" : "s");
  else if (!lib.lenientError.empty())
    std::fprintf(out, "  --lenient: refused too: %s\n", lib.lenientError.c_str());
  std::fprintf(out, "  code page: %s\n", codePageLine(r.codePage).c_str());
  for (const ByteEvidence& e : r.codePage.evidence) {
    std::string readings;
    // Each reading belongs to the page at the same index, so both lists must keep the same order.
    for (size_t i = 0; i < e.readings.size(); ++i)
      readings += (i ? ", " : "") + r.codePage.pages[i] + " " + e.readings[i];
    std::fprintf(out, "    %s x%llu: %s\n", hexByte(e.byte).c_str(),
                 static_cast<unsigned long long>(e.count), readings.c_str());
  }
  if (!r.findings.empty()) std::fprintf(out, "  findings:\n");
  // Severity names are padded to seven columns so that the keys after them line up.
  for (const Finding& f : r.findings)
    std::fprintf(out, "    %-7s %s: %s\n", severityName(f.severity), f.key.c_str(),
                 f.message.c_str());
  (void)names;
}

}  // namespace zuved::cli::check
