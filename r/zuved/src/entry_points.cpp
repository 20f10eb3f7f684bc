// The package's functions called from R (.Call): a database opened through
// the host library, read on every core into R vectors, described, and
// checked. A failure of the host library comes back as a list of class
// "zuved_failure" (its code, message and file), which the R code raises as
// a condition of its own class.
#include <cpp11/declarations.hpp>
#include <cpp11/protect.hpp>

#include <R_ext/Rdynload.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "r_columns.h"
#include "zuved/code_page.h"
#include "zuved/column_names.h"
#include "zuved/dates.h"
#include "zuved/digit_formats.h"
#include "zuved/examine/check_database.h"
#include "zuved/host.h"
#include "zuved/lenient_open.h"
#include "zuved/parallel_read.h"

namespace {

using zuved::ColumnKind;
using zuved::ColumnPlan;

// The condition class of each of the host library's errors.
const char* conditionClass(zuved::ErrorCode code) {
  // There is no default case, so a compiler can warn when the enum gains a code without a class
  // here; such a value falls through to the plain zuved_error.
  switch (code) {
    case zuved::ErrorCode::FilterNotLoadable: return "zuved_filter_not_loadable";
    case zuved::ErrorCode::NotTheFilter: return "zuved_not_the_filter";
    case zuved::ErrorCode::CannotOpenFile: return "zuved_cannot_open";
    case zuved::ErrorCode::DefinitionEmpty: return "zuved_definition_empty";
    case zuved::ErrorCode::NotDataEase: return "zuved_not_dataease";
    case zuved::ErrorCode::NoDataFile: return "zuved_no_data_file";
    case zuved::ErrorCode::OutOfMemory: return "zuved_out_of_memory";
    case zuved::ErrorCode::UnknownOpenResult: return "zuved_unknown_open_result";
    case zuved::ErrorCode::DatabaseChanged: return "zuved_database_changed";
  }
  return "zuved_error";
}

// readTable() hands these words out beside the columns, because the vectors themselves carry no
// Date, hms or factor class: a date column arrives as plain doubles and a choice as integers with
// levels.
const char* kindName(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Integer: return "integer";
    case ColumnKind::Float: return "double";
    case ColumnKind::Text: return "character";
    case ColumnKind::Choice: return "factor";
    case ColumnKind::Date: return "Date";
    case ColumnKind::Time: return "hms";
    case ColumnKind::Empty: return "logical";
  }
  return "logical";
}

// The layout's name as the host library gives it; "none" for a code no
// layout has.
const char* digitsName(uint8_t format) {
  const char* name = zuved::digitsFormatName(format);
  return name != nullptr ? name : "none";
}

SEXP utf8(const std::string& text) {
  // The result is unprotected, so the caller must store or protect it before the next R
  // allocation. R raises an error for a zero byte inside the text, which is one reason to call
  // this under unwind_protect.
  return Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_UTF8);
}

SEXP utf8Scalar(const std::string& text) { return Rf_ScalarString(utf8(text)); }

// NULL for an empty message, else the message.
SEXP message(const std::string& text) { return text.empty() ? R_NilValue : utf8Scalar(text); }

// A named list built up one element at a time.
class NamedList {
 public:
  void add(const char* name, SEXP value) {
    // Just the pointer is kept, so name must outlive make(); the callers pass literals. The value
    // goes on R's protect stack at once and stays there until make(), so a freshly allocated value
    // can be passed straight in.
    names_.push_back(name);
    values_.push_back(PROTECT(value));
  }
  SEXP make() {
    SEXP out = PROTECT(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(values_.size())));
    SEXP names = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(values_.size())));
    for (size_t i = 0; i < values_.size(); ++i) {
      SET_VECTOR_ELT(out, static_cast<R_xlen_t>(i), values_[i]);
      SET_STRING_ELT(names, static_cast<R_xlen_t>(i), Rf_mkChar(names_[i]));
    }
    Rf_setAttrib(out, R_NamesSymbol, names);
    // Pops one entry per add() plus out and names. The protect stack is last in, first out, so
    // whatever a caller protected after its first add() must be balanced before make() is called.
    // The list comes back unprotected.
    UNPROTECT(static_cast<int>(values_.size()) + 2);
    return out;
  }

 private:
  std::vector<const char*> names_;
  std::vector<SEXP> values_;
};

SEXP failure(const char* condition, const std::string& text, const std::string& path,
             const std::string& reason) {
  return cpp11::unwind_protect([&] {
    // The element named class holds the condition class to raise; the list's own class attribute,
    // set below, is what marks it as a failure.
    NamedList out;
    out.add("class", Rf_mkString(condition));
    out.add("message", utf8Scalar(text));
    out.add("path", utf8Scalar(path));
    out.add("reason", reason.empty() ? R_NilValue : utf8Scalar(reason));
    SEXP list = PROTECT(out.make());
    Rf_setAttrib(list, R_ClassSymbol, Rf_mkString("zuved_failure"));
    UNPROTECT(1);
    return list;
  });
}

// Runs `body`, turning the host library's errors and refused arguments
// into a failure record for the R code to raise.
SEXP guarded(const std::function<SEXP()>& body) {
  // A failure leaves as an ordinary return value. Other exceptions, among them the one cpp11
  // throws to carry an R error, are not caught here and travel on to END_CPP11.
  try {
    return body();
  } catch (const zuved::Error& err) {
    return failure(conditionClass(err.code()), err.what(), err.path(), err.reason());
  } catch (const std::invalid_argument& err) {
    return failure("zuved_invalid_argument", err.what(), "", "");
  }
}

// Copies the text at once, as a translated string may lie in memory that R reclaims. There is no
// length check, so x must be a character vector with at least one element.
std::string stringArg(SEXP x) { return Rf_translateCharUTF8(STRING_ELT(x, 0)); }

// The filter library, loaded once per path.
std::shared_ptr<const zuved::FilterLibrary> filterAt(const std::string& wanted) {
  static std::mutex lock;
  static std::map<std::string, std::shared_ptr<const zuved::FilterLibrary>> loaded;
  // An empty argument leaves the search to locate(). The map is keyed by the path found, so two
  // wishes that lead to one path share one library.
  const std::string path =
      zuved::FilterLibrary::locate(wanted.empty() ? std::nullopt : std::optional(wanted));
  std::lock_guard<std::mutex> hold(lock);
  auto& filter = loaded[path];
  // If load() throws, the map keeps a null entry and the next call tries again. A loaded library
  // stays for the life of the process, as the static map holds a reference.
  if (!filter) filter = zuved::FilterLibrary::load(path);
  return filter;
}

zuved::CodePage loadCodePage(const std::string& name) {
  try {
    return zuved::CodePage::load(name);
  } catch (const std::invalid_argument& err) {
    throw std::invalid_argument(std::string("encoding: ") + err.what());
  }
}

zuved::OpenOptions openOptions(const zuved::CodePage* names, bool lenient) {
  zuved::OpenOptions options(names);
  options.lenient = lenient;
  options.lenientName = "lenient = TRUE";
  return options;
}

unsigned threadsWanted(SEXP threads) {
  const int n = Rf_asInteger(threads);
  return n == NA_INTEGER || n <= 0 ? zuved::defaultReadThreads() : static_cast<unsigned>(n);
}

// The columns `select` names, in its order: names (matched as the command
// matches them) or positions from 1. NULL: every column.
std::vector<ColumnPlan> selectColumns(const std::vector<ColumnPlan>& all, SEXP select) {
  if (Rf_isNull(select)) return all;
  std::vector<std::string> names;
  for (const ColumnPlan& c : all) names.push_back(c.name);
  std::vector<size_t> chosen;
  if (TYPEOF(select) == STRSXP) {
    for (R_xlen_t i = 0; i < Rf_xlength(select); ++i) {
      if (STRING_ELT(select, i) == NA_STRING)
        throw std::invalid_argument("col_select: NA names no column");
      chosen.push_back(zuved::findColumn(names, Rf_translateCharUTF8(STRING_ELT(select, i))));
    }
  } else {
    for (R_xlen_t i = 0; i < Rf_xlength(select); ++i) {
      // Anything but a character vector is read through REAL, so positions must arrive as doubles,
      // not as R integers.
      const double at = REAL(select)[i];
      // Written as a negated range so that NaN, for which both comparisons are false, is refused
      // too. Among 5 columns, 0 and 6 are refused and 5 becomes index 4.
      if (!(at >= 1 && at <= static_cast<double>(all.size())))
        throw std::invalid_argument(
            "col_select: no column " +
            (std::isnan(at) ? std::string("NA") : std::to_string(static_cast<long long>(at))) +
            " among the " + std::to_string(all.size()) + " columns");
      chosen.push_back(static_cast<size_t>(at) - 1);
    }
  }
  std::vector<bool> taken(all.size(), false);
  std::vector<ColumnPlan> out;
  for (size_t i : chosen) {
    // Two columns of one name in a tibble would be one too many.
    if (taken[i]) throw std::invalid_argument("col_select names \"" + names[i] + "\" twice");
    taken[i] = true;
    out.push_back(all[i]);
  }
  return out;
}

struct ReadRequest {
  std::string path, filter, encoding, dateOrder;
  int centuryPivot = zuved::kDefaultCenturyPivot;
  bool typedDates = true, lenient = false, emptyAsNull = false;
  std::optional<uint64_t> limit;  // rows kept
  uint64_t skip = 0;
  unsigned threads = 1;
};

SEXP readTable(const ReadRequest& request, SEXP select) {
  // The encoding, date order and century pivot are checked before the filter is loaded and the
  // database opened, so a bad argument fails without touching either.
  const auto codePage = loadCodePage(request.encoding);
  const auto order = zuved::parseDateOrder(request.dateOrder);
  if (!order) throw std::invalid_argument("date_order must be \"mdy\", \"dmy\" or \"ymd\"");
  if (request.centuryPivot < 0 || request.centuryPivot > 100)
    throw std::invalid_argument("century_pivot must lie in 0 to 100");
  const auto filter = filterAt(request.filter);
  zuved::OpenOptions options = openOptions(&codePage, request.lenient);
  options.dateRule = zuved::DateRule{*order, request.centuryPivot};
  options.dateParts = request.typedDates;
  options.emptyAsNull = request.emptyAsNull;
  zuved::Document document = zuved::Document::open(filter, request.path, options);

  std::vector<ColumnPlan> plan =
      zuved::planColumns(document.columns(), codePage, request.typedDates);
  zuved::ReadContext context;
  context.database = request.path;
  // Taken before the selection, so that an index among the document's columns, such as
  // ColumnPlan::source, finds its name even when just a few columns are read.
  for (const ColumnPlan& c : plan) context.names.push_back(c.name);
  plan = selectColumns(plan, select);

  const uint32_t length = document.recordLength();
  // An estimate to size the vectors by: 10,000 bytes at 100 a record give 100 rows, and a limit of
  // 30 lowers that to 30. If more rows come, RColumns grows; spare room is cut in finish().
  uint64_t expected = length > 0 ? document.dataFileSize() / length : 1024;
  if (request.limit) expected = std::min(expected, *request.limit);
  zuved::r::RColumns columns(plan, codePage, request.skip, expected);
  zuved::ReadResult result;
  // No rows are wanted, so no thread is started; the result is filled in as that of a stopped
  // read, because the messages below are made from it.
  if (request.limit && *request.limit == 0) {
    result.end = zuved::ReadResult::End::Stopped;
    result.reason = zuved::ReadResult::Reason::Stopped;
  } else {
    zuved::ParallelReadOptions parallel;
    parallel.threads = request.threads;
    // The reader's limit counts from the first record, skipped ones included: skip 10 and limit 5
    // read 15 records, of which RColumns drops the first 10.
    if (request.limit) parallel.limit = request.skip + *request.limit;
    parallel.identity = &document.identity();
    // Each reading thread opens the database again, as this open did; the
    // reader refuses a document that is not this database.
    zuved::OpenOptions again = openOptions(nullptr, request.lenient);
    // These three settings affect the values themselves; if one were left at its default, what the
    // threads read could differ from what the plan was made for.
    again.dateRule = options.dateRule;
    again.dateParts = options.dateParts;
    again.emptyAsNull = options.emptyAsNull;
    const std::string definition = document.definitionPath();
    result = zuved::readInParallel([&] { return zuved::Document::open(filter, definition, again); },
                                   columns, parallel);
    if (result.reason == zuved::ReadResult::Reason::Stopped) document.checkUnchanged(result);
  }
  context.rowsRead = columns.delivered();

  // From here on R allocates and may raise an error by a long jump; unwind_protect turns that into
  // a C++ exception, so the document, the columns and the strings are still destroyed.
  return cpp11::unwind_protect([&] {
    NamedList out;
    out.add("columns", columns.finish());
    SEXP names = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(plan.size())));
    SEXP kinds = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(plan.size())));
    for (size_t k = 0; k < plan.size(); ++k) {
      SET_STRING_ELT(names, static_cast<R_xlen_t>(k), utf8(plan[k].name));
      SET_STRING_ELT(kinds, static_cast<R_xlen_t>(k), Rf_mkChar(kindName(plan[k].kind)));
    }
    out.add("names", names);
    out.add("kinds", kinds);
    // After the two add() calls the top of the protect stack holds names and kinds a second time.
    // This pops those entries and leaves the first pair, so make() finds the one entry per value
    // that it pops.
    UNPROTECT(2);
    // Counts go out as doubles, since an R integer ends at 2,147,483,647 and a double is exact up
    // to 2^53.
    out.add("rows", Rf_ScalarReal(static_cast<double>(columns.rows())));
    out.add("invalid_dates", Rf_ScalarReal(static_cast<double>(columns.invalidDates())));
    out.add("invalid_times", Rf_ScalarReal(static_cast<double>(columns.invalidTimes())));
    out.add("shortfall", message(document.shortfallMessage(result, context)));
    out.add("end_mark_warning", message(document.endMarkWarning(result, context)));
    out.add("unmapped", message(columns.unmapped().warning(context.names)));
    out.add("lenient_warning",
            message(zuved::lenientWarning(request.path, document.clearedFieldClasses())));
    out.add("reason", Rf_mkString(zuved::reasonWord(result.reason)));
    return out.make();
  });
}

// The live records, counted by a read of no columns.
uint64_t countRecords(zuved::Document& document,
                      const std::shared_ptr<const zuved::FilterLibrary>& filter,
                      const zuved::OpenOptions& options, unsigned threads) {
  // With no columns planned there is no text to convert, so the choice of code page has no effect
  // on the count.
  const auto raw = zuved::CodePage::load("raw");
  const std::vector<ColumnPlan> none;
  zuved::r::RColumns counter(none, raw, 0, 1);
  zuved::ParallelReadOptions parallel;
  parallel.threads = threads;
  parallel.identity = &document.identity();
  const std::string definition = document.definitionPath();
  zuved::readInParallel([&] { return zuved::Document::open(filter, definition, options); }, counter,
                        parallel);
  return counter.delivered();
}

SEXP describe(const std::string& path, const std::string& filterPath, const std::string& encoding,
              bool lenient, unsigned threads) {
  const auto codePage = loadCodePage(encoding);
  const auto filter = filterAt(filterPath);
  const zuved::OpenOptions options = openOptions(&codePage, lenient);
  zuved::Document document = zuved::Document::open(filter, path, options);
  // Reads through the whole database, with openings of its own on the reading threads. This comes
  // before the result's R vectors are built, so a failure here leaves as a plain C++ exception.
  const uint64_t records = countRecords(document, filter, openOptions(nullptr, lenient), threads);
  const std::vector<zuved::Column>& columns = document.columns();
  const std::vector<ColumnPlan> plan = zuved::planColumns(columns, codePage, true);
  // Without field facts f stays null below, and data length, field type, digits and mask come out
  // as NA.
  const bool facts = document.hasFieldFacts();
  const auto& info = document.filterInfo();
  // The name sits in a fixed-size array that need not end in a zero byte; strnlen stops at the
  // array's end if it finds none.
  const std::string filterName(info.filterName, strnlen(info.filterName, sizeof info.filterName));

  return cpp11::unwind_protect([&] {
    const auto n = static_cast<R_xlen_t>(columns.size());
    SEXP name = PROTECT(Rf_allocVector(STRSXP, n));
    SEXP role = PROTECT(Rf_allocVector(STRSXP, n));
    SEXP valueKind = PROTECT(Rf_allocVector(STRSXP, n));
    SEXP rType = PROTECT(Rf_allocVector(STRSXP, n));
    SEXP width = PROTECT(Rf_allocVector(INTSXP, n));
    SEXP decimals = PROTECT(Rf_allocVector(INTSXP, n));
    SEXP dataLength = PROTECT(Rf_allocVector(INTSXP, n));
    SEXP fieldType = PROTECT(Rf_allocVector(INTSXP, n));
    SEXP digits = PROTECT(Rf_allocVector(STRSXP, n));
    SEXP mask = PROTECT(Rf_allocVector(STRSXP, n));
    SEXP choices = PROTECT(Rf_allocVector(VECSXP, n));
    for (R_xlen_t i = 0; i < n; ++i) {
      const zuved::Column& c = columns[static_cast<size_t>(i)];
      const zuved::examine::FieldFacts* f =
          facts ? &document.definition().fields[static_cast<size_t>(i)] : nullptr;
      SET_STRING_ELT(name, i, utf8(plan[static_cast<size_t>(i)].name));
      SET_STRING_ELT(role, i, Rf_mkChar(zuved::roleName(c.role)));
      SET_STRING_ELT(valueKind, i, Rf_mkChar(zuved::kindName(c.kind)));
      SET_STRING_ELT(rType, i, Rf_mkChar(kindName(plan[static_cast<size_t>(i)].kind)));
      INTEGER(width)[i] = static_cast<int>(c.width);
      INTEGER(decimals)[i] = c.decimals() < 0 ? NA_INTEGER : c.decimals();
      INTEGER(dataLength)[i] = f ? static_cast<int>(f->record.dataLen) : NA_INTEGER;
      INTEGER(fieldType)[i] = f ? static_cast<int>(f->record.type) : NA_INTEGER;
      const bool isDigits = c.role == zuved::ColumnRole::Digits && f != nullptr;
      SET_STRING_ELT(digits, i, isDigits ? Rf_mkChar(digitsName(f->record.format)) : NA_STRING);
      std::string shownMask;
      if (isDigits && f->mask) codePage.append(*f->mask, shownMask);
      SET_STRING_ELT(mask, i, isDigits && f->mask ? utf8(shownMask) : NA_STRING);
      if (c.role == zuved::ColumnRole::Choice) {
        SEXP texts = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(c.choices.size())));
        for (size_t j = 0; j < c.choices.size(); ++j) {
          std::string text;
          codePage.append(c.choices[j], text);
          SET_STRING_ELT(texts, static_cast<R_xlen_t>(j), utf8(text));
        }
        SET_VECTOR_ELT(choices, i, texts);
        UNPROTECT(1);
      }
    }
    NamedList table;
    table.add("name", name);
    table.add("role", role);
    table.add("value_kind", valueKind);
    table.add("r_type", rType);
    table.add("width", width);
    table.add("decimals", decimals);
    table.add("data_length", dataLength);
    table.add("field_type", fieldType);
    table.add("digits", digits);
    table.add("mask", mask);
    table.add("choices", choices);
    // As in readTable(), this pops the second entries made by the eleven add() calls; the eleven
    // PROTECTs above stay for table.make(). A new column of the table needs its PROTECT, its add()
    // and this count changed together.
    UNPROTECT(11);
    NamedList out;
    out.add("columns", table.make());
    out.add("encoding", utf8Scalar(encoding));
    out.add("definition_path", utf8Scalar(document.definitionPath()));
    out.add("data_path", utf8Scalar(document.dataPath()));
    out.add("data_file_size", Rf_ScalarReal(static_cast<double>(document.dataFileSize())));
    const uint32_t length = document.recordLength();
    out.add("record_length",
            length > 0 ? Rf_ScalarInteger(static_cast<int>(length)) : Rf_ScalarInteger(NA_INTEGER));
    // Whole slots that fit in the file: 1,050 bytes at 100 a record give 10. This can differ from
    // records, which counts what a read delivers.
    out.add("record_slots",
            length > 0 ? Rf_ScalarReal(static_cast<double>(document.dataFileSize() / length))
                       : Rf_ScalarReal(NA_REAL));
    out.add("records", Rf_ScalarReal(static_cast<double>(records)));
    out.add("filter_name", utf8Scalar(filterName));
    out.add("filter_path", utf8Scalar(filter->path()));
    out.add("lenient_warning",
            message(zuved::lenientWarning(path, document.clearedFieldClasses())));
    return out.make();
  });
}

}  // namespace

extern "C" {

SEXP zuved_read_(SEXP path, SEXP filter, SEXP encoding, SEXP select, SEXP limit, SEXP skip,
                 SEXP typedDates, SEXP dateOrder, SEXP centuryPivot, SEXP lenient, SEXP emptyAsNull,
                 SEXP threads) {
  BEGIN_CPP11
  ReadRequest request;
  request.path = stringArg(path);
  request.filter = stringArg(filter);
  request.encoding = stringArg(encoding);
  request.dateOrder = stringArg(dateOrder);
  request.centuryPivot = Rf_asInteger(centuryPivot);
  request.typedDates = Rf_asLogical(typedDates) == TRUE;
  request.lenient = Rf_asLogical(lenient) == TRUE;
  request.emptyAsNull = Rf_asLogical(emptyAsNull) == TRUE;
  const double most = Rf_asReal(limit);
  // Inf, NA and NaN mean no limit; a fraction is cut off, so 10.9 keeps 10 rows. The skip below
  // has no such case and must arrive finite and not negative.
  if (std::isfinite(most)) request.limit = static_cast<uint64_t>(most);
  request.skip = static_cast<uint64_t>(Rf_asReal(skip));
  request.threads = threadsWanted(threads);
  return guarded([&] { return readTable(request, select); });
  END_CPP11
}

SEXP zuved_meta_(SEXP path, SEXP filter, SEXP encoding, SEXP lenient, SEXP threads) {
  BEGIN_CPP11
  const std::string where = stringArg(path), from = stringArg(filter), page = stringArg(encoding);
  const bool leniently = Rf_asLogical(lenient) == TRUE;
  const unsigned n = threadsWanted(threads);
  return guarded([&] { return describe(where, from, page, leniently, n); });
  END_CPP11
}

// The check of a database on disk as the JSON that `zuved check --json`
// prints for it.
SEXP zuved_check_(SEXP path, SEXP filter, SEXP encoding) {
  BEGIN_CPP11
  const std::string where = stringArg(path), from = stringArg(filter), page = stringArg(encoding);
  return guarded([&] {
    const auto names = loadCodePage(page);
    const zuved::examine::CodePageCandidates candidates;
    const std::string json = zuved::examine::checkReportJson(
        zuved::examine::checkDatabaseOnDisk(where, names, candidates, filterAt(from)), names);
    return cpp11::unwind_protect([&] { return utf8Scalar(json); });
  });
  END_CPP11
}

// The numbers are argument counts, which .Call checks its arguments against; they must match the
// functions' parameters. The null entry ends the table.
static const R_CallMethodDef kCallables[] = {
    {"zuved_read_", reinterpret_cast<DL_FUNC>(&zuved_read_), 12},
    {"zuved_meta_", reinterpret_cast<DL_FUNC>(&zuved_meta_), 5},
    {"zuved_check_", reinterpret_cast<DL_FUNC>(&zuved_check_), 3},
    {nullptr, nullptr, 0}};

// R calls this by name when it loads the package's library, so the name must stay R_init_ followed
// by the package's name. With dynamic lookup off, .Call finds just the routines registered in the
// table.
void R_init_zuved(DllInfo* dll) {
  R_registerRoutines(dll, nullptr, kCallables, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
}

}  // extern "C"
