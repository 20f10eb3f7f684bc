// Puts the check of one database together: the definition file first (its
// record length drives the data scan), the library's view next (its count
// says which live record to look for), then the data file and the hint.
#include "zuved/examine/check_database.h"

#include <algorithm>
#include <cstdio>

#include "database_format.h"
#include "zuved/error.h"
#include "zuved/examine/data_facts.h"
#include "zuved/examine/database_files.h"
#include "zuved/examine/definition_facts.h"
#include "zuved/read_limits.h"

namespace zuved::examine {
namespace {

// Drops the content of each row and keeps only the number, which reconcile sets against the live
// records the data scan counted.
class CountingSink final : public zuved::RowSink {
 public:
  bool row(const zuved::Row&) override {
    ++rows;
    return true;
  }
  uint64_t rows = 0;
};

// The filter's open result that an error of the host library stands for,
// where it tells one.
std::optional<int32_t> openResultOf(ErrorCode code) {
  // NoDataFile gives -5, for example, while CannotOpenFile gives no value, which the JSON report
  // shows as null.
  switch (code) {
    case ErrorCode::DefinitionEmpty: return -3;
    case ErrorCode::NoDataFile: return -5;
    // NotDataEase is -2, or columns that cannot be read after an open
    // that succeeded: see checkDatabase.
    default: return std::nullopt;
  }
}

// Opens the database and reads it to its stop, turning a zuved::Error into fields of the view; an
// exception of another type passes on to the caller. `opened` is set before the read, so it speaks
// of the open alone.
void viewThroughLibrary(const DatabaseInput& input, LibraryView& view) {
  try {
    zuved::Document doc = input.openThroughLibrary();
    view.opened = true;
    view.openResult = 0;
    CountingSink sink;
    const zuved::ReadResult r = doc.read(sink);
    view.delivered = sink.rows;
    view.stopOffset = r.stopOffset;
    view.end = r.end == zuved::ReadResult::End::Damaged ? "damaged" : "end-of-data";
    view.reason = zuved::reasonWord(r.reason);
  } catch (const zuved::Error& err) {
    view.error = err.what();
    view.errorCode = errorCodeWord(err.code());
    // For NotDataEase this leaves the open result empty; checkDatabase puts -2 there once the
    // examined definition gives the same result.
    view.openResult = openResultOf(err.code());
  }
}

// A file the library refuses for a field class is opened once more as
// --lenient opens it: the library's own open on the bytes it would serve.
void replayLeniently(const DatabaseInput& input, const DefinitionFacts& definition,
                     LibraryView& view) {
  // One field with a class above the accepted maximum is enough.
  const bool classRefused = std::any_of(
      definition.fields.begin(), definition.fields.end(),
      [](const FieldFacts& f) { return f.record.fieldClass > format::kFieldClassMaxAccepted; });
  // The lenient fields of the view keep their defaults when the library opened the file, no
  // lenient opener was given, or no field class accounts for the refusal.
  if (view.opened || !input.openLeniently || !classRefused) return;
  try {
    const zuved::Document doc = input.openLeniently();
    view.lenientOpenResult = 0;
    view.lenientClearedFields = doc.clearedFieldClasses().fields;
  } catch (const zuved::Error& err) {
    view.lenientError = err.what();
    view.lenientOpenResult = openResultOf(err.code());
    // openResultOf gives nothing for NotDataEase, so the number is filled in here.
    if (err.code() == ErrorCode::NotDataEase) view.lenientOpenResult = -2;
  }
}

// Compares the library's row count with the data scan's, so it must run after both. checkDatabase
// passes report.library and report.findings as `view` and `findings`: what is written through them
// also changes what `report` shows.
void reconcile(const CheckReport& report, LibraryView& view, std::vector<Finding>& findings) {
  const DataFacts& data = report.data;
  if (!view.opened) {
    // A refusal is a finding here only when the definition examined well and a data file is
    // present; otherwise the definition's own refusal or the absent data already accounts for it.
    if (report.definition.openResult == 0 && data.present)
      findings.push_back({"library-refused", Severity::Refused,
                          view.error + "; the check finds no reason for the refusal in the files",
                          0, std::nullopt});
    return;
  }
  // Equal counts are not enough: 10 rows delivered of 10 live records still disagree when the read
  // ended as damaged.
  view.agrees = view.delivered == data.liveBeforeEnd && view.end != "damaged";
  if (view.agrees) return;
  // With too few rows the difference is the first live record not delivered, which the scan
  // located by its index; otherwise it is where the library stopped.
  if (view.delivered < data.liveBeforeEnd)
    view.firstDifference = data.liveRecordOffset;
  else
    view.firstDifference = view.stopOffset;
  std::string message = "the library delivered " + std::to_string(view.delivered) + " of the " +
                        std::to_string(data.liveBeforeEnd) +
                        " live records before the end of the data";
  if (view.firstDifference)
    message += "; they part at offset " + std::to_string(*view.firstDifference);
  // At most one cause is added, the first that fits. The reason is held in the view as a word, so
  // it is compared as text.
  if (view.reason == zuved::reasonWord(zuved::ReadResult::Reason::PastPositionLimit))
    message += ": the records from offset " + std::to_string(view.stopOffset) + " on lie " +
               zuved::kReadablePositionWords;
  else if (view.end == "damaged")
    message += ": the record at offset " + std::to_string(view.stopOffset) +
               " failed part-way (one of its fields cannot be delivered)";
  else if (report.definition.recordLength > static_cast<int32_t>(format::kWindowSize))
    message += ": its records are longer than it can read";
  // Field number 0 means that the finding belongs to no single field.
  findings.push_back({"library-disagrees", Severity::Problem, message, 0, view.firstDifference});
}

// What the check reads of a database, as its files on disk gave it.
DatabaseInput inputFrom(const std::string& database, const DatabaseFiles& files) {
  // The two openers stay unset here; checkDatabaseOnDisk adds them when it has a filter, and
  // checkDatabase skips the library's view without them.
  DatabaseInput input;
  input.name = database;
  input.definition = files.definition;
  input.definitionSize = files.definitionSize;
  input.data = files.data;
  input.dataSize = files.dataSize;
  input.dataPath = files.dataPath;
  input.dataLookedFor = files.dataLookedFor;
  input.dataError = files.dataError;
  return input;
}

}  // namespace

// Notes do not count against a database: an empty data file, which gives only a note, leaves it
// sound, while a record cut short before any end mark does not.
bool CheckReport::sound() const {
  if (!readable) return false;
  for (const Finding& f : findings)
    if (f.severity != Severity::Note) return false;
  return true;
}

const char* verdictOf(const CheckReport& report) noexcept {
  // Tested first because sound() is false for an unreadable database too, which would then be
  // called "problems".
  if (!report.readable) return "unreadable";
  return report.sound() ? "sound" : "problems";
}

// Asks about the end before deletion, in the order the data scan counts records, so the word
// agrees with the count the byte went into. Only the low eight bits of `status` matter.
const char* statusMeaning(unsigned status) noexcept {
  if (format::statusEndsData(static_cast<uint8_t>(status))) return "end";
  return format::statusDeleted(static_cast<uint8_t>(status)) ? "deleted" : "live";
}

// Pads to two digits, so 10 becomes 0x0A. The buffer has room for a byte's four characters and the
// terminator; snprintf would cut a larger value short, not overrun it.
std::string hexByte(unsigned byte) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", byte);
  return buf;
}

// checkDatabase compares two of these words as strings and the JSON report prints them, so a
// changed word must be changed there as well.
const char* errorCodeWord(zuved::ErrorCode code) noexcept {
  switch (code) {
    case ErrorCode::FilterNotLoadable: return "filter-not-loadable";
    case ErrorCode::NotTheFilter: return "not-the-filter";
    case ErrorCode::CannotOpenFile: return "cannot-open-file";
    case ErrorCode::DefinitionEmpty: return "definition-empty";
    case ErrorCode::NotDataEase: return "not-dataease";
    case ErrorCode::NoDataFile: return "no-data-file";
    case ErrorCode::OutOfMemory: return "out-of-memory";
    case ErrorCode::UnknownOpenResult: return "unknown-open-result";
    case ErrorCode::DatabaseChanged: return "database-changed";
  }
  return "unknown";
}

// Findings gather in the order of the steps: the definition's, the data file's, then those of the
// comparison with the library.
CheckReport checkDatabase(const DatabaseInput& input, const CodePage& names,
                          const CodePageCandidates& candidates) {
  CheckReport report;
  report.database = input.name;
  report.definition =
      examineDefinition(input.definition, input.definitionSize, names, report.findings);

  if (input.openThroughLibrary) viewThroughLibrary(input, report.library);
  // The library's own words for a refusal are generic; the check has the
  // reason.
  if (!report.library.opened && report.definition.openResult != 0 &&
      (report.library.errorCode == "not-dataease" ||
       report.library.errorCode == "definition-empty")) {
    // This replaces the message only; the error code stays as the library gave it.
    report.library.error = input.name + ": " + report.definition.refusal;
    if (report.library.errorCode == "not-dataease" && report.definition.openResult == -2)
      report.library.openResult = -2;
  }
  // Must follow viewThroughLibrary, since it does nothing when the ordinary open succeeded.
  replayLeniently(input, report.definition, report.library);

  // Evidence for the code page comes from the field names first; examineData then adds the text
  // fields of the live records to the same object.
  TextEvidence text(candidates.pointers());
  for (const FieldFacts& f : report.definition.fields)
    text.addText(reinterpret_cast<const uint8_t*>(f.name.data()), f.name.size());
  if (input.data != nullptr) {
    std::optional<uint64_t> wanted;
    // The count of delivered rows serves as the zero-based index of the first live record not
    // delivered. After 3 rows the scan looks for index 3, the fourth live record; with 100-byte
    // records, all live, that is offset 300.
    if (report.library.opened) wanted = report.library.delivered;
    report.data =
        examineData(input.data, input.dataSize, report.definition, wanted, text, report.findings);
    // Set after the call, because the assignment above replaces the whole DataFacts.
    report.data.path = input.dataPath;
  } else if (!input.dataError.empty()) {
    // A data file that gave an error is told apart from one that was not found, whose finding
    // names what was looked for.
    report.findings.push_back({"data-file-unreadable", Severity::Problem,
                               "the data file " + input.dataError, 0, std::nullopt});
  } else {
    report.findings.push_back(
        {"data-file-missing", Severity::Problem,
         "no data file beside the definition file: looked for " + input.dataLookedFor, 0,
         std::nullopt});
  }
  // Without an opener the view is unopened too, and reconcile would report a refusal that never
  // took place.
  if (input.openThroughLibrary) reconcile(report, report.library, report.findings);
  report.codePage = suggestCodePage(text, candidates);
  return report;
}

CheckReport checkDatabaseOnDisk(const std::string& database, const CodePage& names,
                                const CodePageCandidates& candidates,
                                std::shared_ptr<const FilterLibrary> filter) {
  DatabaseFiles files;
  openDatabaseFiles(database, files);
  // Such a report holds only the name and the error, and its verdict is "unreadable".
  if (!files.error.empty()) {
    CheckReport report;
    report.database = database;
    report.readable = false;
    report.error = files.error;
    return report;
  }
  DatabaseInput input = inputFrom(database, files);
  if (filter) {
    // Both openers capture by reference, which holds because checkDatabase calls them before this
    // function returns; they must not be kept longer.
    input.openThroughLibrary = [&] { return zuved::Document::open(filter, database, {&names}); };
    input.openLeniently = [&] {
      zuved::OpenOptions lenient(&names);
      lenient.lenient = true;
      return zuved::Document::open(filter, database, lenient);
    };
  }
  return checkDatabase(input, names, candidates);
}

}  // namespace zuved::examine
