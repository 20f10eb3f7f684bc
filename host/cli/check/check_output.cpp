// The text and JSON forms of a check report. The JSON keys are stable: the
// README lists them.
#include "check/check_output.h"

#include <cstdio>

namespace zuved::cli::check {
namespace {

using Json = nlohmann::ordered_json;

const char* statusMeaning(unsigned s) {
  if (format::statusEndsData(static_cast<uint8_t>(s))) return "end";
  return format::statusDeleted(static_cast<uint8_t>(s)) ? "deleted" : "live";
}

std::string shown(const std::string& bytes, const CodePage& names) {
  std::string out;
  names.append(bytes, out);
  return out;
}

template <typename T>
Json orNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

std::string hexByte(unsigned b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// The sections of the JSON report, one each.
Json lengthWordsJson(const DefinitionFacts& d) {
  Json words = Json::array();
  for (size_t k = 0; k < format::kLengthWordCount; ++k)
    words.push_back({{"name", "L" + std::to_string(k)},
                     {"offset", d.words[k].reached ? Json(d.words[k].offset) : Json(nullptr)},
                     {"value", d.words[k].value ? Json(format::lengthAsOffset(*d.words[k].value))
                                                : Json(nullptr)}});
  return words;
}

Json fieldsJson(const DefinitionFacts& d, const CodePage& names) {
  Json fields = Json::array();
  for (const FieldFacts& f : d.fields)
    fields.push_back({{"number", f.number},
                      {"name", shown(f.name, names)},
                      {"type", f.record.type},
                      {"displayLen", f.record.displayLen},
                      {"dataOffset", f.record.dataOffset},
                      {"dataLen", f.record.dataLen},
                      {"fieldClass", f.record.fieldClass}});
  return fields;
}

Json definitionJson(const DefinitionFacts& d, const CodePage& names) {
  return {{"size", d.size},
          {"lengthWords", lengthWordsJson(d)},
          {"fieldCount", d.fieldCount},
          {"fieldTablePos", format::kFieldTablePos},
          {"choiceTablePos", orNull(d.choiceTablePos)},
          {"nameTablePos", orNull(d.nameTablePos)},
          {"textPoolPos", orNull(d.textPoolPos)},
          {"recordDataLength", d.recordDataLen},
          {"recordLength", d.recordLength},
          {"openResult", d.openResult},
          {"refusal", d.openResult == 0 ? Json(nullptr) : Json(d.refusal)},
          {"fields", fieldsJson(d, names)}};
}

Json dataJson(const DataFacts& data) {
  Json statuses = Json::array();
  for (unsigned s = 0; s < 256; ++s)
    if (data.statusCounts[s] > 0)
      statuses.push_back(
          {{"value", s}, {"count", data.statusCounts[s]}, {"meaning", statusMeaning(s)}});
  return {{"present", data.present},
          {"path", data.present ? Json(data.path) : Json(nullptr)},
          {"size", data.size},
          {"recordLength", data.recordLength},
          {"wholeRecords", data.wholeRecords},
          {"trailingBytes", data.trailingBytes},
          {"live", data.live},
          {"deleted", data.deleted},
          {"end", data.ended},
          {"firstEndMark", orNull(data.firstEndMark)},
          {"recordsAfterEndMark", data.recordsAfterEndMark},
          {"liveAfterEndMark", data.liveAfterEndMark},
          {"liveBeforeEnd", data.liveBeforeEnd},
          {"statusBytes", std::move(statuses)}};
}

Json libraryJson(const LibraryView& lib) {
  return {{"opened", lib.opened},
          {"openResult", orNull(lib.openResult)},
          {"error", lib.opened ? Json(nullptr) : Json(lib.error)},
          {"errorCode", lib.opened ? Json(nullptr) : Json(lib.errorCode)},
          {"delivered", lib.delivered},
          {"end", lib.opened ? Json(lib.end) : Json(nullptr)},
          {"reason", lib.opened ? Json(lib.reason) : Json(nullptr)},
          {"stopOffset", lib.opened ? Json(lib.stopOffset) : Json(nullptr)},
          {"agrees", lib.agrees},
          {"firstDifference", orNull(lib.firstDifference)},
          {"lenientOpenResult", orNull(lib.lenientOpenResult)},
          {"lenientError", lib.lenientError.empty() ? Json(nullptr) : Json(lib.lenientError)}};
}

Json codePageJson(const CodePageHint& hint) {
  Json letters = Json::object(), signs = Json::object(), symbols = Json::object(),
       scores = Json::object();
  for (size_t i = 0; i < hint.pages.size(); ++i) {
    letters[hint.pages[i]] = hint.letters[i];
    signs[hint.pages[i]] = hint.signs[i];
    symbols[hint.pages[i]] = hint.symbolsInWords[i];
    scores[hint.pages[i]] = hint.scores[i];
  }
  Json evidence = Json::array();
  for (const ByteEvidence& e : hint.evidence) {
    Json readings = Json::object();
    for (size_t i = 0; i < e.readings.size(); ++i) readings[hint.pages[i]] = e.readings[i];
    evidence.push_back(
        {{"byte", e.byte}, {"hex", hexByte(e.byte)}, {"count", e.count}, {"readings", readings}});
  }
  return {{"highBytes", hint.highBytes},          {"suggested", hint.suggested},
          {"letters", std::move(letters)},        {"signs", std::move(signs)},
          {"symbolsInWords", std::move(symbols)}, {"scores", std::move(scores)},
          {"evidence", std::move(evidence)}};
}

Json findingsJson(const std::vector<Finding>& found) {
  Json findings = Json::array();
  for (const Finding& f : found)
    findings.push_back({{"key", f.key},
                        {"severity", severityName(f.severity)},
                        {"message", f.message},
                        {"field", f.field > 0 ? Json(f.field) : Json(nullptr)},
                        {"offset", orNull(f.offset)}});
  return findings;
}

}  // namespace

const char* verdictOf(const CheckReport& report) noexcept {
  if (!report.readable) return "unreadable";
  return report.sound() ? "sound" : "problems";
}

std::string codePageLine(const CodePageHint& hint) {
  if (hint.highBytes == 0)
    return "no bytes above 127 in text fields or names: every page reads them alike";
  if (hint.suggested.empty())
    return std::to_string(hint.highBytes) +
           " bytes above 127, none read as a letter within a word or a sign beside a number by any "
           "page offered: no suggestion";
  std::string line;
  for (size_t i = 0; i < hint.suggested.size(); ++i) line += (i ? " or " : "") + hint.suggested[i];
  line += " suggested (" + std::to_string(hint.highBytes) +
          " bytes above 127; letters within words and signs beside numbers, less symbols "
          "between letters:";
  for (size_t i = 0; i < hint.pages.size(); ++i)
    line += (i ? ", " : " ") + hint.pages[i] + " " + std::to_string(hint.scores[i]);
  return line + "); give it with --encoding";
}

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

void printReport(const CheckReport& r, const CodePage& names, std::FILE* out) {
  std::fprintf(out, "%s: %s\n", r.database.c_str(), verdictOf(r));
  if (!r.readable) {
    std::fprintf(out, "  %s\n", r.error.c_str());
    return;
  }
  const DefinitionFacts& d = r.definition;
  std::fprintf(out, "  definition file: %llu bytes\n", static_cast<unsigned long long>(d.size));
  std::string words;
  for (size_t k = 0; k < format::kLengthWordCount; ++k) {
    if (!d.words[k].value) break;
    words += (k ? ", L" : "L") + std::to_string(k) + " " +
             std::to_string(format::lengthAsOffset(*d.words[k].value)) + " at " +
             std::to_string(d.words[k].offset);
  }
  if (!words.empty()) std::fprintf(out, "    length words: %s\n", words.c_str());
  if (d.words[2].value)
    std::fprintf(out, "    fields: %d in the header, %zu records present; record length %d bytes\n",
                 d.fieldCount, d.fields.size(), d.recordLength);
  if (d.textPoolPos)
    std::fprintf(out, "    tables: fields at %u, choices at %u, names at %u, text pool at %u\n",
                 format::kFieldTablePos, *d.choiceTablePos, *d.nameTablePos, *d.textPoolPos);
  std::fprintf(out, "    library open: %s\n",
               d.openResult == 0
                   ? "accepted"
                   : ("refused (" + std::to_string(d.openResult) + "): " + d.refusal).c_str());

  const DataFacts& data = r.data;
  if (data.present) {
    std::fprintf(out, "  data file: %s, %llu bytes\n", data.path.c_str(),
                 static_cast<unsigned long long>(data.size));
    if (data.recordLength > 0) {
      std::fprintf(out, "    records: %llu whole of %d bytes, %llu bytes after them\n",
                   static_cast<unsigned long long>(data.wholeRecords), data.recordLength,
                   static_cast<unsigned long long>(data.trailingBytes));
      std::fprintf(out, "    live %llu, deleted %llu, end %llu; status bytes other than 0: %s\n",
                   static_cast<unsigned long long>(data.live),
                   static_cast<unsigned long long>(data.deleted),
                   static_cast<unsigned long long>(data.ended), statusLine(data).c_str());
      if (data.firstEndMark)
        std::fprintf(
            out, "    first end mark at offset %llu; %llu records after it, %llu of them live\n",
            static_cast<unsigned long long>(*data.firstEndMark),
            static_cast<unsigned long long>(data.recordsAfterEndMark),
            static_cast<unsigned long long>(data.liveAfterEndMark));
    }
  }
  const LibraryView& lib = r.library;
  if (lib.opened)
    std::fprintf(out, "  library: delivered %llu records, stopped at offset %u (%s); %s\n",
                 static_cast<unsigned long long>(lib.delivered), lib.stopOffset, lib.reason.c_str(),
                 lib.agrees ? "agrees with the check" : "disagrees with the check");
  else if (!lib.error.empty())
    std::fprintf(out, "  library: %s\n", lib.error.c_str());
  if (lib.lenientOpenResult == 0)
    std::fprintf(out, "  --lenient: opens it, with the field classes of %u field%s read as 0\n",
                 lib.lenientClearedFields, lib.lenientClearedFields == 1 ? "" : "s");
  else if (!lib.lenientError.empty())
    std::fprintf(out, "  --lenient: refused too: %s\n", lib.lenientError.c_str());
  std::fprintf(out, "  code page: %s\n", codePageLine(r.codePage).c_str());
  for (const ByteEvidence& e : r.codePage.evidence) {
    std::string readings;
    for (size_t i = 0; i < e.readings.size(); ++i)
      readings += (i ? ", " : "") + r.codePage.pages[i] + " " + e.readings[i];
    std::fprintf(out, "    %s x%llu: %s\n", hexByte(e.byte).c_str(),
                 static_cast<unsigned long long>(e.count), readings.c_str());
  }
  if (!r.findings.empty()) std::fprintf(out, "  findings:\n");
  for (const Finding& f : r.findings)
    std::fprintf(out, "    %-7s %s: %s\n", severityName(f.severity), f.key.c_str(),
                 f.message.c_str());
  (void)names;
}

Json reportJson(const CheckReport& r, const CodePage& names) {
  Json j;
  j["database"] = r.database;
  j["verdict"] = verdictOf(r);
  if (!r.readable) {
    j["error"] = r.error;
    return j;
  }
  j["definition"] = definitionJson(r.definition, names);
  j["data"] = dataJson(r.data);
  j["library"] = libraryJson(r.library);
  j["codePage"] = codePageJson(r.codePage);
  j["findings"] = findingsJson(r.findings);
  return j;
}

}  // namespace zuved::cli::check
