// The zuved._zuved extension module: the host library's documents as
// Python objects that read whole columns at once, without the
// interpreter's lock.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "frame_builder.h"
#include "frame_parts.h"
#include "python_values.h"
#include "zuved/code_page.h"
#include "zuved/column_names.h"
#include "zuved/dates.h"
#include "zuved/digit_formats.h"
#include "zuved/examine/check_database.h"
#include "zuved/host.h"
#include "zuved/parallel_read.h"

namespace py = pybind11;
using namespace zuved::python;

namespace {

const char* errorClassName(zuved::ErrorCode code) {
  switch (code) {
    case zuved::ErrorCode::FilterNotLoadable: return "FilterNotLoadableError";
    case zuved::ErrorCode::NotTheFilter: return "NotTheFilterError";
    case zuved::ErrorCode::CannotOpenFile: return "CannotOpenFileError";
    case zuved::ErrorCode::DefinitionEmpty: return "DefinitionEmptyError";
    case zuved::ErrorCode::NotDataEase: return "NotDataEaseError";
    case zuved::ErrorCode::NoDataFile: return "NoDataFileError";
    case zuved::ErrorCode::OutOfMemory: return "OutOfMemoryError";
    case zuved::ErrorCode::UnknownOpenResult: return "UnknownOpenResultError";
    case zuved::ErrorCode::DatabaseChanged: return "DatabaseChangedError";
  }
  return "Error";
}

class Filter {
 public:
  explicit Filter(const std::string& path) : library(zuved::FilterLibrary::load(path)) {}
  std::shared_ptr<const zuved::FilterLibrary> library;
};

struct ReadOptions {
  std::string encoding = "cp437";
  std::optional<std::vector<std::string>> columns;
  std::optional<uint64_t> limit;
  bool isoDates = true;
  std::string dateOrder = "mdy";
  int centuryPivot = zuved::kDefaultCenturyPivot;
  bool oneRecord = false;  // the next record's values, for iteration
  std::string database;    // as the caller named it, for messages
  unsigned threads = 0;    // 0: one per core (a read with a limit: as --threads)
  // A range of record slots [firstRecord, firstRecord + recordSlots) (to
  // the end without recordSlots), read as that part of the table's read.
  std::optional<uint32_t> firstRecord;
  std::optional<uint32_t> recordSlots;
  // Records delivered before this read (a read in pieces, or the ranges
  // before this one), so that messages count records from where the
  // reading began.
  uint64_t rowsBefore = 0;
  uint32_t pieceRecords = 0;  // records per piece a thread reads; 0: chosen
  bool emptyAsNull = false;   // empty texts and digit strings without a digit as None
};

const char* endName(zuved::ReadResult::End end) {
  switch (end) {
    case zuved::ReadResult::End::EndOfData: return "end_of_data";
    case zuved::ReadResult::End::Stopped: return "stopped";
    case zuved::ReadResult::End::Damaged: return "damaged";
  }
  return "end_of_data";
}

zuved::CodePage loadCodePage(const std::string& name) {
  try {
    return zuved::CodePage::load(name);
  } catch (const std::invalid_argument& err) {
    throw py::value_error(std::string("encoding: ") + err.what());
  }
}

// One open database. Every use of the document holds `lock_`, taken only
// after the interpreter's lock is given up, so that two Python threads that
// share an object take turns instead of racing or deadlocking.
class Database {
 public:
  // Errors carry the command's messages; `encoding` shows the names in
  // them. `lenient`: field classes the filter refuses are read as 0.
  static std::unique_ptr<Database> openPath(const Filter& filter, const std::string& path,
                                            const std::string& encoding, bool lenient) {
    const auto codePage = loadCodePage(encoding);
    auto db = std::unique_ptr<Database>(new Database());
    db->filter_ = filter.library;
    db->lenient_ = lenient;
    {
      py::gil_scoped_release released;
      db->document_.emplace(
          zuved::Document::open(filter.library, path, openOptions(&codePage, lenient)));
      db->identity_ = db->document_->identity();
    }
    return db;
  }

  // Which database this is, as bytes that requireSame takes back.
  py::bytes identity() const { return py::bytes(identity_.encode()); }

  // For an open of a database that an earlier open (in another process,
  // perhaps) found as `identity`: raises DatabaseChangedError when this is
  // another one; every later read of this object compares with that one.
  void requireSame(const py::bytes& identity) {
    zuved::DatabaseIdentity first = zuved::DatabaseIdentity::decode(std::string(identity));
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> hold(lock_);
    document_->requireSame(first);
    identity_ = std::move(first);
  }

  // The data file cut where records begin into ranges of about
  // `bytesPerRange` bytes: (first record slot, slots, or None for the rest).
  py::list planRanges(uint64_t bytesPerRange) const {
    if (bytesPerRange == 0) throw py::value_error("blocksize must be at least 1 byte");
    const uint32_t length = recordLength();
    py::list out;
    for (const zuved::RecordRange& r :
         zuved::cutRanges(length, document_->dataFileSize(), bytesPerRange)) {
      const uint32_t first = length > 0 ? r.from / length : 0;
      py::object slots = py::none();
      if (r.to) slots = py::int_((*r.to - r.from) / length);
      out.append(py::make_tuple(first, slots));
    }
    return out;
  }

  static std::unique_ptr<Database> openMemory(const Filter& filter, const py::dict& files,
                                              const std::string& name, const std::string& encoding,
                                              bool lenient) {
    const auto codePage = loadCodePage(encoding);
    auto db = std::unique_ptr<Database>(new Database());
    db->filter_ = filter.library;
    db->memory_ = std::make_unique<zuved::MemoryOpenService>();
    for (auto [key, value] : files) {
      const std::string fileName = py::cast<std::string>(key);
      char* data = nullptr;
      Py_ssize_t size = 0;
      if (!PyBytes_Check(value.ptr()) || PyBytes_AsStringAndSize(value.ptr(), &data, &size) != 0)
        throw py::type_error("the files must be bytes");
      const auto* bytes = reinterpret_cast<const unsigned char*>(data);
      db->memory_->add(fileName, std::vector<unsigned char>(bytes, bytes + size));
    }
    {
      py::gil_scoped_release released;
      db->document_.emplace(zuved::Document::open(filter.library, *db->memory_, name,
                                                  openOptions(&codePage, lenient)));
      db->identity_ = db->document_->identity();
    }
    db->memoryName_ = name;
    db->lenient_ = lenient;
    return db;
  }

  // The lenient open's warning, naming the database as the caller did;
  // None when nothing was changed.
  py::object lenientWarning(const std::string& database) const {
    const std::string warning = zuved::lenientWarning(database, document_->clearedFieldClasses());
    return warning.empty() ? py::object(py::none()) : py::object(decodeText(warning));
  }

  py::dict info() const {
    const zuved::Document& d = *document_;
    py::dict out;
    out["definition_path"] = d.definitionPath();
    out["data_path"] = d.dataPath();
    out["data_file_size"] = d.dataFileSize();
    out["filter_name"] =
        std::string(d.filterInfo().filterName,
                    strnlen(d.filterInfo().filterName, sizeof d.filterInfo().filterName));
    if (const uint32_t length = recordLength())
      out["record_length"] = length;
    else
      out["record_length"] = py::none();
    return out;
  }

  py::list columns(const std::string& encoding) const {
    const auto codePage = loadCodePage(encoding);
    const auto& cols = document_->columns();
    const std::vector<std::string> names = zuved::columnNames(cols, codePage);
    auto shown = [&](const std::string& stored) {
      std::string text;
      codePage.append(stored, text);
      return decodeText(text);
    };
    py::list out;
    for (size_t i = 0; i < cols.size(); ++i) {
      const zuved::Column& c = cols[i];
      const zuved::examine::FieldFacts* f = fields().empty() ? nullptr : &fields()[i];
      py::dict col;
      col["name"] = decodeText(names[i]);
      col["kind"] = zuved::roleName(c.role);
      col["value_kind"] = zuved::kindName(c.kind);
      col["width"] = c.width;
      col["decimals"] =
          c.decimals() < 0 ? py::object(py::none()) : py::object(py::int_(c.decimals()));
      col["data_length"] = f ? py::object(py::int_(f->record.dataLen)) : py::object(py::none());
      col["field_type"] = f ? py::object(py::int_(f->record.type)) : py::object(py::none());
      py::object digits = py::none();
      if (c.role == zuved::ColumnRole::Digits && f != nullptr) {
        py::dict layout;
        const char* format = zuved::digitsFormatName(f->record.format);
        layout["format"] = format != nullptr ? format : "none";
        layout["mask"] = f->mask ? shown(*f->mask) : py::object(py::none());
        digits = layout;
      }
      col["digits"] = digits;
      py::object choices = py::none();
      if (c.role == zuved::ColumnRole::Choice) {
        py::list texts;
        for (const std::string& text : c.choices) texts.append(shown(text));
        choices = texts;
      }
      col["choices"] = choices;
      out.append(col);
    }
    return out;
  }

  py::dict read(const ReadOptions& options) {
    const auto codePage = loadCodePage(options.encoding);
    const auto order = zuved::parseDateOrder(options.dateOrder);
    if (!order) throw py::value_error("date_order must be \"mdy\", \"dmy\" or \"ymd\"");
    if (options.centuryPivot < 0 || options.centuryPivot > 100)
      throw py::value_error("century_pivot must lie in 0 to 100");
    std::vector<ColumnPlan> plan = planColumns(document_->columns(), codePage, options.isoDates);
    zuved::ReadContext context;
    context.database = options.database;
    for (const ColumnPlan& c : plan) context.names.push_back(c.name);
    if (options.columns) plan = selectColumns(plan, *options.columns);

    const zuved::DateRule rule{*order, options.centuryPivot};
    if (std::optional<py::dict> parted = readInParts(options, plan, codePage, rule, context))
      return std::move(*parted);
    const std::optional<uint64_t> limit =
        options.oneRecord ? std::optional<uint64_t>(1) : options.limit;
    FrameBuilder builder(std::move(plan), codePage);
    zuved::ReadResult result;
    {
      py::gil_scoped_release released;
      std::lock_guard<std::mutex> hold(lock_);
      document_->setDateRule(rule);
      document_->setEmptyAsNull(options.emptyAsNull);
      const ZuvedPosition at = document_->position();
      if (limit && *limit == 0) {
        result.end = zuved::ReadResult::End::Stopped;
        result.reason = zuved::ReadResult::Reason::Stopped;
        result.stopOffset = at.recordPos;
        result.recordCount = at.recordCount;
      } else {
        if (const uint32_t length = recordLength(); length > 0 && !options.oneRecord)
          builder.reserve(
              std::min<uint64_t>(document_->dataFileSize() / length, limit.value_or(UINT64_MAX)));
        const unsigned threads =
            options.threads > 0 ? options.threads : zuved::defaultReadThreads();
        // The host library's range reader opens documents of its own, read
        // from where this one stands. A database in memory is read on this
        // thread: the documents would share its one open service.
        if (threads > 1 && !memory_ && !options.oneRecord)
          result = readInParallel(builder, threads, limit, at);
        else
          result = readHere(builder, limit);
      }
    }

    py::dict out;
    const std::vector<ColumnPlan>& columns = builder.plan();
    py::list names;
    for (const ColumnPlan& c : columns) names.append(decodeText(c.name));
    out["names"] = names;
    out["rows"] = builder.rows();
    out["invalid_dates"] = builder.invalidDates();
    out["invalid_times"] = builder.invalidTimes();
    context.rowsRead = options.rowsBefore + builder.rows();
    putUnmapped(out, builder.unmapped(), context, options.rowsBefore);
    describeEnd(out, result, context);
    if (options.oneRecord) {
      // One record, for iteration: its values, not whole columns.
      py::list values;
      if (builder.rows() == 1)
        for (size_t k = 0; k < columns.size(); ++k)
          values.append(cellToPython(columns[k], builder.columns()[k], 0));
      out["values"] = py::tuple(values);
    } else {
      py::list data;
      for (size_t k = 0; k < columns.size(); ++k)
        data.append(columnToPython(columns[k], builder.columns()[k]));
      out["columns"] = data;
    }
    return out;
  }

  // The live records a read from the first one delivers, counted by a read
  // of no columns under the document's lock; the position is left where it
  // was, whatever another thread does with this object.
  uint64_t countRecords(unsigned threadsWanted) {
    const auto codePage = zuved::CodePage::load("raw");
    FrameBuilder builder({}, codePage);
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> hold(lock_);
    const ZuvedPosition at = document_->position();
    struct Restore {
      zuved::Document& document;
      ZuvedPosition at;
      ~Restore() { document.setPosition(at); }
    } restore{*document_, at};
    document_->setPosition(ZuvedPosition{0, 0});
    const unsigned threads = threadsWanted > 0 ? threadsWanted : zuved::defaultReadThreads();
    if (threads > 1 && !memory_)
      readInParallel(builder, threads, std::nullopt, ZuvedPosition{0, 0});
    else
      readHere(builder, std::nullopt);
    return builder.rows();
  }

  py::tuple position() {
    ZuvedPosition p{};
    {
      py::gil_scoped_release released;
      std::lock_guard<std::mutex> hold(lock_);
      p = document_->position();
    }
    return py::make_tuple(p.recordPos, p.recordCount);
  }

  void seek(const std::pair<uint32_t, uint32_t>& position) {
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> hold(lock_);
    document_->setPosition(ZuvedPosition{position.first, position.second});
  }

 private:
  Database() = default;

  // The bytes the code page could not map, None where there are none;
  // records counted from `rowsBefore` on.
  static void putUnmapped(py::dict& out, const zuved::UnmappedBytes& found,
                          const zuved::ReadContext& context, uint64_t rowsBefore) {
    zuved::UnmappedBytes counted(found.page());
    counted.add(found, found.count(), rowsBefore);
    const std::string words = counted.warning(context.names);
    out["unmapped"] = words.empty() ? py::object(py::none()) : py::object(decodeText(words));
  }

  // The field records describe the columns only when there is one per
  // column.
  const std::vector<zuved::examine::FieldFacts>& fields() const {
    static const std::vector<zuved::examine::FieldFacts> kNone;
    return document_->hasFieldFacts() ? document_->definition().fields : kNone;
  }

  uint32_t recordLength() const { return document_->recordLength(); }

  // From the document's position on, on this thread.
  zuved::ReadResult readHere(FrameBuilder& builder, std::optional<uint64_t> limit) {
    SequentialFill fill(builder, limit);
    zuved::ReadResult result = document_->read(fill);
    fill.finish();
    document_->checkUnchanged(result);  // a limit, or one record, stopped it
    return result;
  }

  // How a read ended and what it is told by, from `result`.
  void describeEnd(py::dict& out, const zuved::ReadResult& result,
                   const zuved::ReadContext& context) const {
    out["end"] = endName(result.end);
    out["reason"] = zuved::reasonWord(result.reason);
    const std::string shortfall = document_->shortfallMessage(result, context);
    out["shortfall"] =
        shortfall.empty() ? py::object(py::none()) : py::object(decodeText(shortfall));
    const std::string afterEnd = document_->endMarkWarning(result, context);
    out["end_mark_warning"] =
        afterEnd.empty() ? py::object(py::none()) : py::object(decodeText(afterEnd));
    out["records"] = result.records;
    out["record_count"] = result.recordCount;
    out["stop_offset"] = result.stopOffset;
    out["damaged_values"] = result.damagedValues;
    out["definition_ended"] = result.definitionEnded;
  }

  // Opens the database again for a reading thread, with this document's
  // date rule; the range reader refuses one that is not this database.
  std::function<zuved::Document()> opener() const {
    zuved::OpenOptions options = openOptions(nullptr, lenient_);
    options.dateRule = document_->dateRule();
    options.emptyAsNull = document_->emptyAsNull();
    if (memory_)
      return [filter = filter_, memory = memory_.get(), name = memoryName_, options] {
        return zuved::Document::open(filter, *memory, name, options);
      };
    return [filter = filter_, path = document_->definitionPath(), options] {
      return zuved::Document::open(filter, path, options);
    };
  }

  // The range reader's options for a read in parts, or nullopt when the
  // read is not one: a read from where the document stands on several
  // threads without a limit, or a range of record slots.
  std::optional<zuved::ParallelReadOptions> partsRequest(const ReadOptions& options,
                                                         const ZuvedPosition& at) const {
    zuved::ParallelReadOptions r;
    r.identity = &identity_;
    r.threads = options.threads > 0 ? options.threads : zuved::defaultReadThreads();
    const uint64_t length = recordLength();
    r.rangeBytes = static_cast<uint32_t>(std::min<uint64_t>(
        uint64_t{options.pieceRecords} * length, UINT32_MAX / 2 / std::max<uint64_t>(length, 1)));
    if (!options.firstRecord) {
      if (r.threads <= 1 || memory_ || options.oneRecord || options.limit || length == 0)
        return std::nullopt;
      r.from = at.recordPos;
      r.rowsBefore = at.recordCount;
      return r;
    }
    if (options.oneRecord || options.limit)
      throw py::value_error("a range of records is read without a limit");
    if (length == 0 && (*options.firstRecord > 0 || options.recordSlots))
      throw py::value_error("the records of this database have no one length to cut it by");
    const uint64_t from = *options.firstRecord * length;
    if (from > UINT32_MAX) throw py::value_error("the first record lies past the data file");
    r.from = static_cast<uint32_t>(from);
    if (options.recordSlots)
      r.to = static_cast<uint32_t>(
          std::min<uint64_t>(from + *options.recordSlots * length, UINT32_MAX / length * length));
    r.rowsBefore = options.rowsBefore;
    if (memory_) r.threads = 1;  // the documents would share the one open service
    return r;
  }

  // A read in parts (see partsRequest); the document is left where the
  // read ended.
  std::optional<py::dict> readInParts(const ReadOptions& options,
                                      const std::vector<ColumnPlan>& plan,
                                      const zuved::CodePage& codePage, const zuved::DateRule& rule,
                                      zuved::ReadContext& context) {
    PartsRead read;
    uint64_t rowsBefore = options.rowsBefore;
    {
      py::gil_scoped_release released;
      std::lock_guard<std::mutex> hold(lock_);
      const std::optional<zuved::ParallelReadOptions> request =
          partsRequest(options, document_->position());
      if (!request) return std::nullopt;
      document_->setDateRule(rule);
      document_->setEmptyAsNull(options.emptyAsNull);
      read =
          readParts(opener(), *request, plan, codePage, recordLength(), document_->dataFileSize());
      // Each range's document looked at the data file when its own read
      // ended; the read ends when the last of them has.
      if (read.result.complete()) {
        zuved::ReadResult probe = read.result;
        probe.reason = zuved::ReadResult::Reason::Stopped;
        if (!document_->checkUnchanged(probe)) read.result = probe;
      }
      document_->setPosition(ZuvedPosition{read.result.stopOffset, read.result.recordCount});
      if (!options.firstRecord) rowsBefore = request->rowsBefore;
    }
    return partsDict(read, plan, codePage, rowsBefore, context);
  }

  py::dict partsDict(PartsRead& read, const std::vector<ColumnPlan>& plan,
                     const zuved::CodePage& codePage, uint64_t rowsBefore,
                     zuved::ReadContext& context) const {
    py::dict out;
    py::list names;
    for (const ColumnPlan& c : plan) names.append(decodeText(c.name));
    out["names"] = names;
    out["rows"] = read.rows;
    std::vector<size_t> shown;
    for (const ColumnPlan& c : plan) shown.push_back(c.source);
    zuved::UnmappedBytes unmapped(codePage, shown);
    uint64_t invalid = 0, invalidTimes = 0, row = rowsBefore;
    for (const FramePart& part : read.parts) {
      invalid += part.invalid;
      invalidTimes += part.invalidTimes;
      if (part.unmapped && part.unmappedCount > 0)
        unmapped.add(*part.unmapped, part.unmappedCount, row);
      row += part.rows;
    }
    out["invalid_dates"] = invalid;
    out["invalid_times"] = invalidTimes;
    const std::string unmappedText = unmapped.warning(context.names);
    out["unmapped"] =
        unmappedText.empty() ? py::object(py::none()) : py::object(decodeText(unmappedText));
    context.rowsRead = rowsBefore + read.rows;
    describeEnd(out, read.result, context);
    out["ended_table"] = read.endedTable;
    py::list data;
    for (size_t k = 0; k < plan.size(); ++k) {
      data.append(partsColumnToPython(plan[k], read.parts, k));
      // The parts' buffers of the column were freed on the reading threads'
      // heaps, where the objects made next cannot use them: given back.
      if (read.parts.size() > 1) ::malloc_trim(0);
    }
    out["columns"] = data;
    return out;
  }

  // From `at` on, on `threads` threads, each with a document of its own;
  // the document is left where one read of it would have left it.
  zuved::ReadResult readInParallel(FrameBuilder& builder, unsigned threads,
                                   std::optional<uint64_t> limit, const ZuvedPosition& at) {
    zuved::ParallelReadOptions readOptions;
    readOptions.threads = threads;
    readOptions.limit = limit;
    readOptions.from = at.recordPos;
    readOptions.rowsBefore = at.recordCount;
    readOptions.identity = &identity_;
    const zuved::ReadResult result = zuved::readInParallel(opener(), builder, readOptions);
    document_->setPosition(ZuvedPosition{result.stopOffset, result.recordCount});
    return result;
  }

  // Names in messages through `names`; a refusal that a lenient open would
  // read names the keyword that asks for it.
  static zuved::OpenOptions openOptions(const zuved::CodePage* names, bool lenient) {
    zuved::OpenOptions options(names);
    options.lenient = lenient;
    options.lenientName = "lenient=True";
    return options;
  }

  std::shared_ptr<const zuved::FilterLibrary> filter_;
  // Declared before the document, which reads through it until destroyed.
  std::unique_ptr<zuved::MemoryOpenService> memory_;
  std::optional<zuved::Document> document_;
  bool lenient_ = false;    // how the document was opened, for the parallel read's own opens
  std::string memoryName_;  // the definition file's name among the files in memory
  // The database as first opened (here, or in the process that gave its
  // identity): every later open of it must be the same.
  zuved::DatabaseIdentity identity_;
  std::mutex lock_;
};

// The check of a database on disk as the JSON line `zuved check --json`
// prints for it, names shown in `encoding`.
std::string checkJson(const Filter& filter, const std::string& path, const std::string& encoding) {
  const auto names = loadCodePage(encoding);
  py::gil_scoped_release released;
  const zuved::examine::CodePageCandidates candidates;
  return zuved::examine::checkReportJson(
      zuved::examine::checkDatabaseOnDisk(path, names, candidates, filter.library), names);
}

}  // namespace

PYBIND11_MODULE(_zuved, m) {
  m.doc() = "The C++ core of zuved; use the functions of the zuved package.";

  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const zuved::Error& err) {
      py::object cls = py::module_::import("zuved.errors").attr(errorClassName(err.code()));
      py::object exc = err.code() == zuved::ErrorCode::DatabaseChanged
                           ? cls(err.what(), err.path(), err.reason())
                           : cls(err.what(), err.path());
      PyErr_SetObject(cls.ptr(), exc.ptr());
    } catch (const std::invalid_argument& err) {
      PyErr_SetString(PyExc_ValueError, err.what());
    }
  });

  py::class_<Filter>(m, "Filter")
      .def(py::init<const std::string&>(), py::arg("path"))
      .def_property_readonly("path", [](const Filter& f) { return f.library->path(); })
      .def_property_readonly("name", [](const Filter& f) { return f.library->identity().name; });

  py::class_<ReadOptions>(m, "ReadOptions")
      .def(py::init<>())
      .def_readwrite("encoding", &ReadOptions::encoding)
      .def_readwrite("columns", &ReadOptions::columns)
      .def_readwrite("limit", &ReadOptions::limit)
      .def_readwrite("iso_dates", &ReadOptions::isoDates)
      .def_readwrite("date_order", &ReadOptions::dateOrder)
      .def_readwrite("century_pivot", &ReadOptions::centuryPivot)
      .def_readwrite("one_record", &ReadOptions::oneRecord)
      .def_readwrite("database", &ReadOptions::database)
      .def_readwrite("threads", &ReadOptions::threads)
      .def_readwrite("first_record", &ReadOptions::firstRecord)
      .def_readwrite("record_slots", &ReadOptions::recordSlots)
      .def_readwrite("rows_before", &ReadOptions::rowsBefore)
      .def_readwrite("piece_records", &ReadOptions::pieceRecords)
      .def_readwrite("empty_as_null", &ReadOptions::emptyAsNull);

  // The century pivot that the functions' century_pivot defaults to.
  m.attr("DEFAULT_CENTURY_PIVOT") = zuved::kDefaultCenturyPivot;

  m.def("check_json", &checkJson, py::arg("filter"), py::arg("path"), py::arg("encoding"));
  // Loads a code page by name, raising ValueError as an open would.
  m.def(
      "load_code_page", [](const std::string& name) { (void)loadCodePage(name); }, py::arg("name"));

  py::class_<Database>(m, "Database")
      .def_static("open_path", &Database::openPath, py::arg("filter"), py::arg("path"),
                  py::arg("encoding"), py::arg("lenient"))
      .def("identity", &Database::identity)
      .def("require_same", &Database::requireSame, py::arg("identity"))
      .def("plan_ranges", &Database::planRanges, py::arg("bytes_per_range"))
      .def_static("open_memory", &Database::openMemory, py::arg("filter"), py::arg("files"),
                  py::arg("name"), py::arg("encoding"), py::arg("lenient"))
      .def("lenient_warning", &Database::lenientWarning, py::arg("database"))
      .def("info", &Database::info)
      .def("columns", &Database::columns, py::arg("encoding"))
      .def("read", &Database::read, py::arg("options"))
      .def("count_records", &Database::countRecords, py::arg("threads"))
      .def("position", &Database::position)
      .def("seek", &Database::seek, py::arg("position"));
}
