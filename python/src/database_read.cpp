// database_read.cpp - a Database's reads into columns: on this thread, on several, or in parts,
// and how each ended.
#include <pybind11/stl.h>

#include <malloc.h>

#include <algorithm>

#include "database.h"
#include "python_values.h"
#include "zuved/dates.h"
#include "zuved/parallel_read.h"

namespace zuved::python {

namespace py = pybind11;
namespace {

// Reads a database's records into Python columns and tells how the read ended. read() first offers
// the request to readInParts(), which takes ranges of record slots and unlimited reads on several
// threads; the rest fill a FrameBuilder on this thread or through the parallel reader. The
// document is used under the mutex and without the interpreter's lock while records are read, and
// the Python objects are made afterwards. The date rule and the empty-as-null choice must be set
// on the document before opener() is called, because it copies them for the other threads'
// documents.
const char* endName(zuved::ReadResult::End end) {
  switch (end) {
    case zuved::ReadResult::End::EndOfData: return "end_of_data";
    case zuved::ReadResult::End::Stopped: return "stopped";
    case zuved::ReadResult::End::Damaged: return "damaged";
  }
  // Reached only by a value outside the enumerators.
  return "end_of_data";
}

}  // namespace

// Checks the options, plans the columns, reads, and then builds the dict. The options checked here
// are refused before the document's position or settings change.
py::dict Database::read(const ReadOptions& options) {
  const auto codePage = loadCodePage(options.encoding);
  const auto order = zuved::parseDateOrder(options.dateOrder);
  if (!order) throw py::value_error("date_order must be \"mdy\", \"dmy\" or \"ymd\"");
  if (options.centuryPivot < 0 || options.centuryPivot > 100)
    throw py::value_error("century_pivot must lie in 0 to 100");
  std::vector<ColumnPlan> plan = planColumns(document_->columns(), codePage, options.isoDates);
  zuved::ReadContext context;
  context.database = options.database;
  // Taken from the full plan, before a selection narrows it, because columns are reported by their
  // source number among all columns of the table.
  for (const ColumnPlan& c : plan) context.names.push_back(c.name);
  if (options.columns) plan = selectColumns(plan, *options.columns);

  const zuved::DateRule rule{*order, options.centuryPivot};
  // The plan is only lent here, so it is still whole for the builder when the read is not one in
  // parts.
  if (std::optional<py::dict> parted = readInParts(options, plan, codePage, rule, context))
    return std::move(*parted);
  // For iteration a limit of 1 takes the place of the caller's limit.
  const std::optional<uint64_t> limit =
      options.oneRecord ? std::optional<uint64_t>(1) : options.limit;
  // The plan is moved from here on; later steps take the columns from builder.plan().
  FrameBuilder builder(std::move(plan), codePage);
  zuved::ReadResult result;
  {
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> hold(lock_);
    // Set again for every read, since an earlier read of the same object may have left other
    // choices on the document.
    document_->setDateRule(rule);
    document_->setEmptyAsNull(options.emptyAsNull);
    const ZuvedPosition at = document_->position();
    // A limit of 0 reads nothing: the result is a stop at the present position, and the position
    // does not move.
    if (limit && *limit == 0) {
      result.end = zuved::ReadResult::End::Stopped;
      result.reason = zuved::ReadResult::Reason::Stopped;
      result.stopOffset = at.recordPos;
      result.recordCount = at.recordCount;
    } else {
      // Reserves for the lesser of the records that could fit in the file and the limit. A file of
      // 1,000,050 bytes with records of 100 has room for 10,000; a limit of 50 lowers that to 50.
      // Without a common record length nothing is reserved.
      if (const uint32_t length = recordLength(); length > 0 && !options.oneRecord)
        builder.reserve(
            std::min<uint64_t>(document_->dataFileSize() / length, limit.value_or(UINT64_MAX)));
      const unsigned threads = options.threads > 0 ? options.threads : zuved::defaultReadThreads();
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
  // Set before describeEnd(), which passes the context to the document's messages.
  context.rowsRead = options.rowsBefore + builder.rows();
  putUnmapped(out, builder.unmapped(), context, options.rowsBefore);
  describeEnd(out, result, context);
  if (options.oneRecord) {
    // One record, for iteration: its values, not whole columns.
    py::list values;
    // At the end of the data no row was read, and values stays an empty tuple.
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

// Counts with a builder that has no columns, so only its row count grows. The read starts at the
// first record, wherever the document stood.
uint64_t Database::countRecords(unsigned threadsWanted) {
  const auto codePage = zuved::CodePage::load("raw");
  FrameBuilder builder({}, codePage);
  py::gil_scoped_release released;
  std::lock_guard<std::mutex> hold(lock_);
  const ZuvedPosition at = document_->position();
  // Declared after the mutex guard and so destroyed before it: the position is put back while the
  // mutex is still held, and also when the read throws.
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

void Database::putUnmapped(py::dict& out, const zuved::UnmappedBytes& found,
                           const zuved::ReadContext& context, uint64_t rowsBefore) {
  // The builder counts rows from the start of its own read. Adding its findings to a fresh
  // collection with rowsBefore moves them to where the whole reading began.
  zuved::UnmappedBytes counted(found.page());
  counted.add(found, found.count(), rowsBefore);
  const std::string words = counted.warning(context.names);
  out["unmapped"] = words.empty() ? py::object(py::none()) : py::object(decodeText(words));
}

// The caller holds the mutex and has set the date rule. The document itself moves on, so the next
// read continues after the last record delivered.
zuved::ReadResult Database::readHere(FrameBuilder& builder, std::optional<uint64_t> limit) {
  SequentialFill fill(builder, limit);
  zuved::ReadResult result = document_->read(fill);
  fill.finish();
  document_->checkUnchanged(result);  // a limit, or one record, stopped it
  return result;
}

void Database::describeEnd(py::dict& out, const zuved::ReadResult& result,
                           const zuved::ReadContext& context) const {
  // The dict has the same keys however the read ended; a message that is empty is given as None,
  // so Python can test it directly.
  out["end"] = endName(result.end);
  out["reason"] = zuved::reasonWord(result.reason);
  const std::string shortfall = document_->shortfallMessage(result, context);
  out["shortfall"] = shortfall.empty() ? py::object(py::none()) : py::object(decodeText(shortfall));
  const std::string afterEnd = document_->endMarkWarning(result, context);
  out["end_mark_warning"] =
      afterEnd.empty() ? py::object(py::none()) : py::object(decodeText(afterEnd));
  out["records"] = result.records;
  out["record_count"] = result.recordCount;
  out["stop_offset"] = result.stopOffset;
  out["damaged_values"] = result.damagedValues;
  out["definition_ended"] = result.definitionEnded;
}

std::function<zuved::Document()> Database::opener() const {
  // No code page is passed, so the options that the returned function keeps hold no pointer to one
  // that may be gone by the time it runs.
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

// Decides whether a read is done in parts and where it begins and ends. nullopt sends read() on to
// its other ways; a range that cannot be read as asked throws.
std::optional<zuved::ParallelReadOptions> Database::partsRequest(const ReadOptions& options,
                                                                 const ZuvedPosition& at) const {
  zuved::ParallelReadOptions r;
  // A pointer into this object, so the request is for use while the Database lives.
  r.identity = &identity_;
  r.threads = options.threads > 0 ? options.threads : zuved::defaultReadThreads();
  const uint64_t length = recordLength();
  // Multiplied in 64 bits and capped before the cast. Pieces of 1,000 records of 100 bytes give
  // 100,000, below the cap of 21,474,836 for that length. With pieceRecords 0 the result is 0, and
  // max() keeps a length of 0 from dividing.
  r.rangeBytes = static_cast<uint32_t>(std::min<uint64_t>(
      uint64_t{options.pieceRecords} * length, UINT32_MAX / 2 / std::max<uint64_t>(length, 1)));
  if (!options.firstRecord) {
    if (r.threads <= 1 || memory_ || options.oneRecord || options.limit || length == 0)
      return std::nullopt;
    // Continues from where the document stands, with its own count of records instead of
    // options.rowsBefore.
    r.from = at.recordPos;
    r.rowsBefore = at.recordCount;
    return r;
  }
  // Thrown while the interpreter's lock is given up; this is a plain C++ exception until pybind11
  // turns it into Python's error.
  if (options.oneRecord || options.limit)
    throw py::value_error("a range of records is read without a limit");
  // Without a common length only the whole table can be asked for: first record 0 and no number of
  // slots. The division by the length further down is therefore reached only with a length above
  // 0.
  if (length == 0 && (*options.firstRecord > 0 || options.recordSlots))
    throw py::value_error("the records of this database have no one length to cut it by");
  // The length is a 64-bit value, so the product cannot wrap before it is compared with the 32-bit
  // limit.
  const uint64_t from = *options.firstRecord * length;
  if (from > UINT32_MAX) throw py::value_error("the first record lies past the data file");
  r.from = static_cast<uint32_t>(from);
  // Slots 3 to 6 of 100-byte records are the bytes from 300 up to 700. The end is cut to the last
  // multiple of the length that fits in 32 bits, 4,294,967,200 here, so it still falls between
  // records and never before the start.
  if (options.recordSlots)
    r.to = static_cast<uint32_t>(
        std::min<uint64_t>(from + *options.recordSlots * length, UINT32_MAX / length * length));
  r.rowsBefore = options.rowsBefore;
  if (memory_) r.threads = 1;  // the documents would share the one open service
  return r;
}

std::optional<py::dict> Database::readInParts(const ReadOptions& options,
                                              const std::vector<ColumnPlan>& plan,
                                              const zuved::CodePage& codePage,
                                              const zuved::DateRule& rule,
                                              zuved::ReadContext& context) {
  PartsRead read;
  uint64_t rowsBefore = options.rowsBefore;
  {
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> hold(lock_);
    const std::optional<zuved::ParallelReadOptions> request =
        partsRequest(options, document_->position());
    // Returned before any setting is changed, so read() finds the document as it was.
    if (!request) return std::nullopt;
    document_->setDateRule(rule);
    document_->setEmptyAsNull(options.emptyAsNull);
    // opener() copies the date rule and the empty-as-null choice from the document, so both are
    // set before this call.
    read = readParts(opener(), *request, plan, codePage, recordLength(), document_->dataFileSize());
    // Each range's document looked at the data file when its own read
    // ended; the read ends when the last of them has.
    if (read.result.complete()) {
      // The check is made on a copy marked as stopped. A passed check leaves the complete result
      // untouched; a failed one puts the copy in its place.
      zuved::ReadResult probe = read.result;
      probe.reason = zuved::ReadResult::Reason::Stopped;
      if (!document_->checkUnchanged(probe)) read.result = probe;
    }
    // The parts were read through other documents, so this one is moved to the end by hand for the
    // next read to go on from there.
    document_->setPosition(ZuvedPosition{read.result.stopOffset, read.result.recordCount});
    // A read from the present position counts its rows from that position, not from the caller's
    // number.
    if (!options.firstRecord) rowsBefore = request->rowsBefore;
  }
  return partsDict(read, plan, codePage, rowsBefore, context);
}

py::dict Database::partsDict(PartsRead& read, const std::vector<ColumnPlan>& plan,
                             const zuved::CodePage& codePage, uint64_t rowsBefore,
                             zuved::ReadContext& context) const {
  py::dict out;
  py::list names;
  for (const ColumnPlan& c : plan) names.append(decodeText(c.name));
  out["names"] = names;
  out["rows"] = read.rows;
  std::vector<size_t> shown;
  // Unmapped bytes are kept per selected column; the source numbers lead back to the names of all
  // columns in the context.
  for (const ColumnPlan& c : plan) shown.push_back(c.source);
  zuved::UnmappedBytes unmapped(codePage, shown);
  // row is the number of records before the part in hand, so the parts must come in table order.
  // With 1,000 rows before and parts of 100 and 50, they begin at 1,000 and 1,100.
  uint64_t invalid = 0, invalidTimes = 0, row = rowsBefore;
  for (const FramePart& part : read.parts) {
    invalid += part.invalid;
    invalidTimes += part.invalidTimes;
    if (part.unmapped && part.unmappedCount > 0)
      unmapped.add(*part.unmapped, part.unmappedCount, row);
    // Advances for parts without unmapped bytes too, or later parts would be reported too early.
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
  // One column at a time across all parts, so a column's buffers can be given back before the next
  // column's objects are made.
  for (size_t k = 0; k < plan.size(); ++k) {
    data.append(partsColumnToPython(plan[k], read.parts, k));
    // The parts' buffers of the column were freed on the reading threads'
    // heaps, where the objects made next cannot use them: given back.
    if (read.parts.size() > 1) ::malloc_trim(0);
  }
  out["columns"] = data;
  return out;
}

// Fills the builder through several documents, starting at the given position. The caller holds
// the mutex and has set the date rule.
zuved::ReadResult Database::readInParallel(FrameBuilder& builder, unsigned threads,
                                           std::optional<uint64_t> limit, const ZuvedPosition& at) {
  zuved::ParallelReadOptions readOptions;
  readOptions.threads = threads;
  readOptions.limit = limit;
  readOptions.from = at.recordPos;
  readOptions.rowsBefore = at.recordCount;
  readOptions.identity = &identity_;
  // The qualified name is the library's function; without zuved:: this member would be found
  // instead.
  const zuved::ReadResult result = zuved::readInParallel(opener(), builder, readOptions);
  // The other documents did the reading, so this one has to be moved to where they stopped.
  document_->setPosition(ZuvedPosition{result.stopOffset, result.recordCount});
  return result;
}

}  // namespace zuved::python
