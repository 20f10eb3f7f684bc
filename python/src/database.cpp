// database.cpp - a Database opened from a path or from bytes in memory, and what it tells of
// itself: its identity, files, columns and position.
#include "database.h"

#include <pybind11/stl.h>

#include <cstring>
#include <stdexcept>

#include "python_values.h"
#include "zuved/column_names.h"
#include "zuved/digit_formats.h"

namespace zuved::python {

namespace py = pybind11;

// Opens a database from a path or from bytes in memory and answers Python's questions about it.
// Both opens load the code page, open the document without the interpreter's lock and keep the
// identity found, which later opens are compared with. Conversions to and from Python objects stay
// outside the stretches where that lock is given up. The methods that move or read the position,
// or replace the identity, also take the object's own mutex.
zuved::CodePage loadCodePage(const std::string& name) {
  try {
    return zuved::CodePage::load(name);
  } catch (const std::invalid_argument& err) {
    throw py::value_error(std::string("encoding: ") + err.what());
  }
}

std::unique_ptr<Database> Database::openPath(const Filter& filter, const std::string& path,
                                             const std::string& encoding, bool lenient) {
  const auto codePage = loadCodePage(encoding);
  // The constructor is private, so std::make_unique could not call it.
  auto db = std::unique_ptr<Database>(new Database());
  db->filter_ = filter.library;
  db->lenient_ = lenient;
  {
    // Nothing in this block touches a Python object, so other Python threads may run during the
    // open. The mutex is not needed yet, as no other thread can know the new object.
    py::gil_scoped_release released;
    db->document_.emplace(
        zuved::Document::open(filter.library, path, openOptions(&codePage, lenient)));
    db->identity_ = db->document_->identity();
  }
  return db;
}

std::unique_ptr<Database> Database::openMemory(const Filter& filter, const py::dict& files,
                                               const std::string& name, const std::string& encoding,
                                               bool lenient) {
  const auto codePage = loadCodePage(encoding);
  auto db = std::unique_ptr<Database>(new Database());
  db->filter_ = filter.library;
  // Held by pointer, so its address stays the same for the document that reads through it and for
  // the opens that opener() makes later.
  db->memory_ = std::make_unique<zuved::MemoryOpenService>();
  for (auto [key, value] : files) {
    const std::string fileName = py::cast<std::string>(key);
    char* data = nullptr;
    Py_ssize_t size = 0;
    // The type is tested first, so PyBytes_AsStringAndSize never sees another type and sets no
    // Python error of its own. Since it is given a size to fill in, bytes with NULs inside are
    // accepted.
    if (!PyBytes_Check(value.ptr()) || PyBytes_AsStringAndSize(value.ptr(), &data, &size) != 0)
      throw py::type_error("the files must be bytes");
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // The vector is a copy, so the database does not depend on the caller's bytes object staying
    // alive.
    db->memory_->add(fileName, std::vector<unsigned char>(bytes, bytes + size));
  }
  {
    py::gil_scoped_release released;
    db->document_.emplace(
        zuved::Document::open(filter.library, *db->memory_, name, openOptions(&codePage, lenient)));
    db->identity_ = db->document_->identity();
  }
  db->memoryName_ = name;
  db->lenient_ = lenient;
  return db;
}

py::bytes Database::identity() const { return py::bytes(identity_.encode()); }

void Database::requireSame(const py::bytes& identity) {
  // Decoded while the interpreter's lock is still held, because the bytes object is read here.
  zuved::DatabaseIdentity first = zuved::DatabaseIdentity::decode(std::string(identity));
  py::gil_scoped_release released;
  std::lock_guard<std::mutex> hold(lock_);
  // Throws for another database, and identity_ is then left as it was; it is replaced only after
  // the comparison has passed.
  document_->requireSame(first);
  identity_ = std::move(first);
}

py::list Database::planRanges(uint64_t bytesPerRange) const {
  if (bytesPerRange == 0) throw py::value_error("blocksize must be at least 1 byte");
  const uint32_t length = recordLength();
  py::list out;
  for (const zuved::RecordRange& r :
       zuved::cutRanges(length, document_->dataFileSize(), bytesPerRange)) {
    // Offsets become slot numbers: with records of 100 bytes, a range from 300 to 700 is told as
    // (3, 4). The division for the slots needs a length above 0, so cutRanges must give no end
    // when the length is 0.
    const uint32_t first = length > 0 ? r.from / length : 0;
    py::object slots = py::none();
    if (r.to) slots = py::int_((*r.to - r.from) / length);
    out.append(py::make_tuple(first, slots));
  }
  return out;
}

py::object Database::lenientWarning(const std::string& database) const {
  const std::string warning = zuved::lenientWarning(database, document_->clearedFieldClasses());
  return warning.empty() ? py::object(py::none()) : py::object(decodeText(warning));
}

py::dict Database::info() const {
  const zuved::Document& d = *document_;
  py::dict out;
  out["definition_path"] = d.definitionPath();
  out["data_path"] = d.dataPath();
  out["data_file_size"] = d.dataFileSize();
  // Bounded by the array's size, so a name that fills it without a closing NUL is not read past
  // its end.
  out["filter_name"] =
      std::string(d.filterInfo().filterName,
                  strnlen(d.filterInfo().filterName, sizeof d.filterInfo().filterName));
  // A length of 0 stands for records without one common length and is told as None.
  if (const uint32_t length = recordLength())
    out["record_length"] = length;
  else
    out["record_length"] = py::none();
  return out;
}

py::list Database::columns(const std::string& encoding) const {
  const auto codePage = loadCodePage(encoding);
  const auto& cols = document_->columns();
  const std::vector<std::string> names = zuved::columnNames(cols, codePage);
  // Mask and choices are held as stored bytes, so they go through the code page before they become
  // Python text.
  auto shown = [&](const std::string& stored) {
    std::string text;
    codePage.append(stored, text);
    return decodeText(text);
  };
  py::list out;
  for (size_t i = 0; i < cols.size(); ++i) {
    const zuved::Column& c = cols[i];
    // Without one field record per column, f is null, and data length, field type and digits are
    // then all None.
    const zuved::examine::FieldFacts* f = fields().empty() ? nullptr : &fields()[i];
    py::dict col;
    col["name"] = decodeText(names[i]);
    col["kind"] = zuved::roleName(c.role);
    col["value_kind"] = zuved::kindName(c.kind);
    col["width"] = c.width;
    // A negative count means that the column has no decimals to tell of, which is not the same as
    // 0.
    col["decimals"] =
        c.decimals() < 0 ? py::object(py::none()) : py::object(py::int_(c.decimals()));
    col["data_length"] = f ? py::object(py::int_(f->record.dataLen)) : py::object(py::none());
    col["field_type"] = f ? py::object(py::int_(f->record.type)) : py::object(py::none());
    py::object digits = py::none();
    if (c.role == zuved::ColumnRole::Digits && f != nullptr) {
      py::dict layout;
      const char* format = zuved::digitsFormatName(f->record.format);
      // A format without a name is given as the text "none", not as Python's None.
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

py::tuple Database::position() {
  ZuvedPosition p{};
  {
    // The guards are undone in reverse order: the mutex is let go before the interpreter's lock is
    // taken back, so no thread waits for the interpreter while holding the mutex. The tuple is
    // built after that, from the copy in p.
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> hold(lock_);
    p = document_->position();
  }
  return py::make_tuple(p.recordPos, p.recordCount);
}

void Database::seek(const std::pair<uint32_t, uint32_t>& position) {
  py::gil_scoped_release released;
  std::lock_guard<std::mutex> hold(lock_);
  // Takes the same pair that position() gives: the offset in the file, then the count of records
  // before it.
  document_->setPosition(ZuvedPosition{position.first, position.second});
}

const std::vector<zuved::examine::FieldFacts>& Database::fields() const {
  // Static, so that the reference returned for "no facts" stays valid after the call.
  static const std::vector<zuved::examine::FieldFacts> kNone;
  return document_->hasFieldFacts() ? document_->definition().fields : kNone;
}

zuved::OpenOptions Database::openOptions(const zuved::CodePage* names, bool lenient) {
  zuved::OpenOptions options(names);
  options.lenient = lenient;
  options.lenientName = "lenient=True";
  return options;
}

}  // namespace zuved::python
