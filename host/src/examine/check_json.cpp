// The JSON form of a check report, the one `zuved check --json` prints and
// the Python package gives as dicts and lists. Its keys are stable: the
// manual page zuved-check(1) lists them.
#include <nlohmann/json.hpp>

#include "database_format.h"
#include "zuved/examine/check_database.h"

namespace zuved::examine {
namespace {

using Json = nlohmann::ordered_json;

// Puts bytes in the database's code page through `names`, so that they can stand as text in the
// JSON.
std::string shown(const std::string& bytes, const CodePage& names) {
  std::string out;
  names.append(bytes, out);
  return out;
}

// An empty value becomes null, so its key stays in the report and a reader need not test for a
// missing one.
template <typename T>
Json orNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// The sections of the JSON report, one each.
Json lengthWordsJson(const DefinitionFacts& d) {
  // Each length word has an entry, L0 upward, even when the file ends before it: the offset is
  // null for a word not reached and the value null for one not read. The value printed is the word
  // as lengthAsOffset reads it, not the raw field.
  Json words = Json::array();
  for (size_t k = 0; k < format::kLengthWordCount; ++k)
    words.push_back({{"name", "L" + std::to_string(k)},
                     {"offset", d.words[k].reached ? Json(d.words[k].offset) : Json(nullptr)},
                     {"value", d.words[k].value ? Json(format::lengthAsOffset(*d.words[k].value))
                                                : Json(nullptr)}});
  return words;
}

Json fieldsJson(const DefinitionFacts& d, const CodePage& names) {
  // Started as an array because a default Json is null; a definition without fields thus prints []
  // and not null.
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

// Each inner pair of a string and a value makes the library build an object, and ordered_json
// keeps the keys in the order written here. `refusal` is null exactly when the open result is 0.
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

// Status bytes are listed in rising order and only where they occur: a file whose records carry
// two different status bytes gives two entries, not 256. Without a data file the path is null, and
// the counts are those of a DataFacts no scan has filled.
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

// `opened` decides which half carries values: the error and its code for a refused database, or
// the end, reason and stop offset for an opened one. The other half is null, so defaults are not
// taken for results.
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
       mixed = Json::object(), scores = Json::object();
  // The lists in the hint run in parallel: index i means the same candidate page in each, as
  // suggestCodePage fills them in one loop. Here the page's name becomes the key.
  for (size_t i = 0; i < hint.pages.size(); ++i) {
    letters[hint.pages[i]] = hint.letters[i];
    signs[hint.pages[i]] = hint.signs[i];
    symbols[hint.pages[i]] = hint.symbolsInWords[i];
    mixed[hint.pages[i]] = hint.mixedScripts[i];
    scores[hint.pages[i]] = hint.scores[i];
  }
  Json evidence = Json::array();
  for (const ByteEvidence& e : hint.evidence) {
    Json readings = Json::object();
    // Readings were added in the order of the candidate pages, so the same index finds the page's
    // name.
    for (size_t i = 0; i < e.readings.size(); ++i) readings[hint.pages[i]] = e.readings[i];
    evidence.push_back(
        {{"byte", e.byte}, {"hex", hexByte(e.byte)}, {"count", e.count}, {"readings", readings}});
  }
  return {{"highBytes", hint.highBytes},          {"suggested", hint.suggested},
          {"letters", std::move(letters)},        {"signs", std::move(signs)},
          {"symbolsInWords", std::move(symbols)}, {"mixedScripts", std::move(mixed)},
          {"scores", std::move(scores)},          {"evidence", std::move(evidence)}};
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

// The keys appear in the order they are assigned.
Json reportJson(const CheckReport& r, const CodePage& names) {
  Json j;
  j["database"] = r.database;
  j["verdict"] = verdictOf(r);
  // An unreadable database stops here with just its name, verdict and error, so a reader must look
  // at the verdict before the sections below.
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

}  // namespace

std::string checkReportJson(const CheckReport& report, const CodePage& names) {
  // An indent of -1 puts the report on one line, and `false` leaves characters beyond ASCII as
  // UTF-8. The replace handler matters because names and paths may hold bytes that are not valid
  // UTF-8: dump would throw on them by default, and here writes U+FFFD in their place.
  return reportJson(report, names).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zuved::examine
