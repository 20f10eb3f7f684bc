// The zuved._zuved extension module: the host library's documents as
// Python objects that read whole columns at once, without the
// interpreter's lock.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <algorithm>

#include "code_page.h"
#include "definition_fields.h"
#include "frame_builder.h"
#include "iso_date.h"
#include "parallel_read.h"
#include "python_values.h"
#include "zuved/host.h"

namespace py = pybind11;
using namespace zuved::python;

namespace {

// Definition files are small; more than this is not one.
constexpr std::streamsize kMostDefinitionBytes = 1 << 20;
// Parts of a data file read at once, when the caller leaves it to us: one
// per core up to this many, each of at least kLeastPartBytes.
constexpr unsigned kMostParts = 8;
constexpr uint64_t kLeastPartBytes = 1 << 20;

const char *errorClassName(zuved::ErrorCode code) {
  switch (code) {
    case zuved::ErrorCode::FilterNotLoadable: return "FilterNotLoadableError";
    case zuved::ErrorCode::NotTheFilter: return "NotTheFilterError";
    case zuved::ErrorCode::CannotOpenFile: return "CannotOpenFileError";
    case zuved::ErrorCode::DefinitionEmpty: return "DefinitionEmptyError";
    case zuved::ErrorCode::NotDataEase: return "NotDataEaseError";
    case zuved::ErrorCode::NoDataFile: return "NoDataFileError";
    case zuved::ErrorCode::OutOfMemory: return "OutOfMemoryError";
    case zuved::ErrorCode::UnknownOpenResult: return "UnknownOpenResultError";
  }
  return "Error";
}

std::vector<unsigned char> readDefinitionBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes;
  if (!in) return bytes;
  bytes.resize(kMostDefinitionBytes);
  in.read(reinterpret_cast<char *>(bytes.data()), kMostDefinitionBytes);
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

class Filter {
 public:
  explicit Filter(const std::string &path) : library(zuved::FilterLibrary::load(path)) {}
  std::shared_ptr<const zuved::FilterLibrary> library;
};

struct ReadOptions {
  std::string encoding = "cp437";
  std::optional<std::vector<std::string>> columns;
  std::optional<uint64_t> limit;
  bool isoDates = true;
  std::string dateOrder = "mdy";
  int centuryPivot = zuved::cli::kDefaultCenturyPivot;
  bool oneRecord = false;  // the next record's values, for iteration
  unsigned threads = 0;    // 0: by the data file's size and the cores
};

const char *endName(zuved::ReadResult::End end) {
  switch (end) {
    case zuved::ReadResult::End::EndOfData: return "end_of_data";
    case zuved::ReadResult::End::Stopped: return "stopped";
    case zuved::ReadResult::End::Damaged: return "damaged";
  }
  return "end_of_data";
}

const char *digitsFormatName(uint8_t format) {
  switch (format) {
    case 0: return "plain";
    case 3: return "dashed";
    case 4: return "phone";
    case 127: return "mask";
    default: return "none";
  }
}

// One open database. Every use of the document holds `lock_`, taken only
// after the interpreter's lock is given up, so that two Python threads that
// share an object take turns instead of racing or deadlocking.
class Database {
 public:
  static std::unique_ptr<Database> openPath(const Filter &filter, const std::string &path) {
    auto db = std::unique_ptr<Database>(new Database());
    db->filter_ = filter.library;
    {
      py::gil_scoped_release released;
      db->document_.emplace(zuved::Document::open(filter.library, path));
      db->fields_ = readFieldLayouts(readDefinitionBytes(db->document_->definitionPath()));
    }
    return db;
  }

  static std::unique_ptr<Database> openMemory(const Filter &filter, const py::dict &files,
                                              const std::string &name) {
    auto db = std::unique_ptr<Database>(new Database());
    db->filter_ = filter.library;
    db->memory_ = std::make_unique<zuved::MemoryOpenService>();
    for (auto [key, value] : files) {
      const std::string fileName = py::cast<std::string>(key);
      char *data = nullptr;
      Py_ssize_t size = 0;
      if (!PyBytes_Check(value.ptr()) || PyBytes_AsStringAndSize(value.ptr(), &data, &size) != 0)
        throw py::type_error("the files must be bytes");
      const auto *bytes = reinterpret_cast<const unsigned char *>(data);
      db->memory_->add(fileName, std::vector<unsigned char>(bytes, bytes + size));
    }
    {
      py::gil_scoped_release released;
      db->document_.emplace(zuved::Document::open(filter.library, *db->memory_, name));
      if (const auto *definition = db->memory_->find(name)) db->fields_ = readFieldLayouts(*definition);
    }
    return db;
  }

  py::dict info() const {
    const zuved::Document &d = *document_;
    py::dict out;
    out["definition_path"] = d.definitionPath();
    out["data_path"] = d.dataPath();
    out["data_file_size"] = d.dataFileSize();
    out["filter_name"] = std::string(d.filterInfo().filterName, strnlen(d.filterInfo().filterName, sizeof d.filterInfo().filterName));
    if (const uint32_t length = recordLength()) out["record_length"] = length;
    else out["record_length"] = py::none();
    return out;
  }

  py::list columns(const std::string &encoding) const {
    const auto codePage = loadCodePage(encoding);
    const auto &cols = document_->columns();
    const std::vector<ColumnPlan> plan = planColumns(cols, fields_, codePage, true);
    py::list out;
    for (size_t i = 0; i < cols.size(); ++i) {
      const zuved::Column &c = cols[i];
      const FieldLayout *f = i < fields_.size() ? &fields_[i] : nullptr;
      py::dict col;
      col["name"] = decodeText(plan[i].name);
      std::string kind = roleName(plan[i].role);
      if (f && f->type == FieldType::Digits) kind = "digits";
      col["kind"] = kind;
      col["value_kind"] = zuved::kindName(c.kind);
      col["width"] = c.width;
      col["decimals"] = c.decimals() < 0 ? py::object(py::none()) : py::object(py::int_(c.decimals()));
      col["data_length"] = f ? py::object(py::int_(f->dataLen)) : py::object(py::none());
      col["field_type"] = f ? py::object(py::int_(f->rawType)) : py::object(py::none());
      if (f && f->type == FieldType::Digits) {
        py::dict layout;
        layout["format"] = digitsFormatName(f->format);
        std::string mask;
        if (f->maskFound) codePage.append(f->mask, mask);
        layout["mask"] = f->maskFound ? decodeText(mask) : py::object(py::none());
        col["digits"] = layout;
      } else {
        col["digits"] = py::none();
      }
      out.append(col);
    }
    return out;
  }

  py::dict read(const ReadOptions &options) {
    const auto codePage = loadCodePage(options.encoding);
    const auto order = zuved::cli::parseDateOrder(options.dateOrder);
    if (!order) throw py::value_error("date_order must be \"mdy\", \"dmy\" or \"ymd\"");
    if (options.centuryPivot < 0 || options.centuryPivot > 100)
      throw py::value_error("century_pivot must lie in 0 to 100");
    std::vector<ColumnPlan> plan = planColumns(document_->columns(), fields_, codePage, options.isoDates);
    if (options.columns) plan = selectColumns(plan, *options.columns);

    const std::optional<uint64_t> limit = options.oneRecord ? std::optional<uint64_t>(1) : options.limit;
    const zuved::cli::IsoDateRule rule{*order, options.centuryPivot};
    FrameBuilder builder(plan, codePage, rule, limit);
    zuved::ReadResult result;
    {
      py::gil_scoped_release released;
      std::lock_guard<std::mutex> hold(lock_);
      const unsigned parts = limit ? 1 : partsFor(options.threads);
      if (parts > 1) {
        const std::string path = document_->definitionPath();
        result = readInParts(
                     *document_, builder,
                     [&] { return zuved::Document::open(filter_, path); },
                     [&] { return FrameBuilder(plan, codePage, rule, std::nullopt); },
                     recordLength(), parts)
                     .result;
      } else if (!limit || *limit > 0) {
        result = document_->read(builder);
      } else {
        result.end = zuved::ReadResult::End::Stopped;
        result.stopOffset = document_->position().recordPos;
        result.recordCount = document_->position().recordCount;
      }
    }

    py::dict out;
    py::list names;
    for (const ColumnPlan &c : plan) names.append(decodeText(c.name));
    out["names"] = names;
    out["rows"] = builder.rows();
    out["invalid_dates"] = builder.invalidDates();
    out["end"] = endName(result.end);
    out["records"] = result.records;
    out["record_count"] = result.recordCount;
    out["stop_offset"] = result.stopOffset;
    out["damaged_values"] = result.damagedValues;
    if (options.oneRecord) {
      // One record, for iteration: its values, not whole columns.
      py::list values;
      if (builder.rows() == 1)
        for (const ColumnData &c : builder.columns()) values.append(cellToPython(c, 0));
      out["values"] = py::tuple(values);
    } else {
      py::list data;
      for (ColumnData &c : builder.columns()) data.append(columnToPython(c));
      out["columns"] = data;
    }
    return out;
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

  void seek(const std::pair<uint32_t, uint32_t> &position) {
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> hold(lock_);
    document_->setPosition(ZuvedPosition{position.first, position.second});
  }

 private:
  Database() = default;

  // The length of a data-file record, as the filter works it out: the
  // fields' lengths summed in 16 bits, the status byte and the flag bytes.
  // 0 when the field table was not read or does not match the columns.
  uint32_t recordLength() const {
    if (fields_.empty() || fields_.size() != document_->columns().size()) return 0;
    uint16_t dataLen = 0;
    for (const FieldLayout &f : fields_) dataLen = static_cast<uint16_t>(dataLen + f.dataLen);
    return dataLen + static_cast<uint32_t>(fields_.size() - 1) / 8 + 3;
  }

  // How many parts to read at once: only a database on disk, whose parts
  // each get a document of their own, is read in more than one.
  unsigned partsFor(unsigned threads) const {
    if (memory_ || recordLength() == 0) return 1;
    if (threads > 0) return threads;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const uint64_t bySize = document_->dataFileSize() / kLeastPartBytes;
    return static_cast<unsigned>(std::max<uint64_t>(1, std::min<uint64_t>({kMostParts, cores, bySize})));
  }

  static zuved::cli::CodePage loadCodePage(const std::string &name) {
    try {
      return zuved::cli::CodePage::load(name);
    } catch (const std::invalid_argument &err) {
      throw py::value_error(std::string("encoding: ") + err.what());
    }
  }

  std::shared_ptr<const zuved::FilterLibrary> filter_;
  // Declared before the document, which reads through it until destroyed.
  std::unique_ptr<zuved::MemoryOpenService> memory_;
  std::optional<zuved::Document> document_;
  std::vector<FieldLayout> fields_;
  std::mutex lock_;
};

}  // namespace

PYBIND11_MODULE(_zuved, m) {
  m.doc() = "The C++ core of zuved; use the functions of the zuved package.";

  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const zuved::Error &err) {
      py::object cls = py::module_::import("zuved.errors").attr(errorClassName(err.code()));
      py::object exc = cls(err.what(), err.path());
      PyErr_SetObject(cls.ptr(), exc.ptr());
    } catch (const std::invalid_argument &err) {
      PyErr_SetString(PyExc_ValueError, err.what());
    }
  });

  py::class_<Filter>(m, "Filter")
      .def(py::init<const std::string &>(), py::arg("path"))
      .def_property_readonly("path", [](const Filter &f) { return f.library->path(); })
      .def_property_readonly("name", [](const Filter &f) { return f.library->identity().name; });

  py::class_<ReadOptions>(m, "ReadOptions")
      .def(py::init<>())
      .def_readwrite("encoding", &ReadOptions::encoding)
      .def_readwrite("columns", &ReadOptions::columns)
      .def_readwrite("limit", &ReadOptions::limit)
      .def_readwrite("iso_dates", &ReadOptions::isoDates)
      .def_readwrite("date_order", &ReadOptions::dateOrder)
      .def_readwrite("century_pivot", &ReadOptions::centuryPivot)
      .def_readwrite("one_record", &ReadOptions::oneRecord)
      .def_readwrite("threads", &ReadOptions::threads);

  py::class_<Database>(m, "Database")
      .def_static("open_path", &Database::openPath, py::arg("filter"), py::arg("path"))
      .def_static("open_memory", &Database::openMemory, py::arg("filter"), py::arg("files"),
                  py::arg("name"))
      .def("info", &Database::info)
      .def("columns", &Database::columns, py::arg("encoding"))
      .def("read", &Database::read, py::arg("options"))
      .def("position", &Database::position)
      .def("seek", &Database::seek, py::arg("position"));
}
