// The zuved._zuved extension module: the host library's documents as
// Python objects that read whole columns at once, without the
// interpreter's lock. Here are its classes and functions as Python sees
// them, and the host library's errors as the package's exceptions.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <stdexcept>

#include "database.h"
#include "zuved/dates.h"
#include "zuved/examine/check_database.h"
#include "zuved/host.h"

namespace py = pybind11;
using namespace zuved::python;

namespace {

// Gives the name under which the exception translator looks up the class in `zuved.errors`, so
// each string must match an attribute of that module exactly; otherwise the lookup itself raises.
// The switch has no `default`, which lets a compiler warn when a new code gets no case, and a
// value without one falls through to the plain `Error`.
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

// The check of a database on disk as the JSON line `zuved check --json`
// prints for it, names shown in `encoding`.
std::string checkJson(const Filter& filter, const std::string& path, const std::string& encoding) {
  // The encoding is resolved while the interpreter's lock is still held, so a failure here ends
  // the call before the check begins.
  const auto names = loadCodePage(encoding);
  // From here to the return no Python object may be touched. The arguments are already C++ values,
  // and the result is a `std::string` that becomes a `str` only after the lock is back. The lock
  // is also retaken when the check throws, so the translator below runs with it held.
  py::gil_scoped_release released;
  const zuved::examine::CodePageCandidates candidates;
  return zuved::examine::checkReportJson(
      zuved::examine::checkDatabaseOnDisk(path, names, candidates, filter.library), names);
}

}  // namespace

// The name given here forms the init function's name and must match that of the built extension
// file, or the import fails.
PYBIND11_MODULE(_zuved, m) {
  m.doc() = "The C++ core of zuved; use the functions of the zuved package.";

  // Exceptions that neither handler catches leave the lambda again, and pybind11 offers them to
  // its other translators.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const zuved::Error& err) {
      // The class is looked up when an error is raised, not when this module loads, so importing
      // the extension does not need `zuved.errors`.
      py::object cls = py::module_::import("zuved.errors").attr(errorClassName(err.code()));
      // A changed database passes a third argument, the reason, so its Python class must accept
      // three where the others are called with message and path.
      py::object exc = err.code() == zuved::ErrorCode::DatabaseChanged
                           ? cls(err.what(), err.path(), err.reason())
                           : cls(err.what(), err.path());
      // The instance is built first and set as it is, so its extra arguments reach Python.
      // `PyErr_SetObject` takes its own references, and the two local objects may go.
      PyErr_SetObject(cls.ptr(), exc.ptr());
    } catch (const std::invalid_argument& err) {
      PyErr_SetString(PyExc_ValueError, err.what());
    }
  });

  // `Filter` and `ReadOptions` are registered ahead of the functions that take them, so that the
  // signatures pybind11 generates show their Python names.
  py::class_<Filter>(m, "Filter")
      .def(py::init<const std::string&>(), py::arg("path"))
      .def_property_readonly("path", [](const Filter& f) { return f.library->path(); })
      .def_property_readonly("name", [](const Filter& f) { return f.library->identity().name; });

  // Built empty and then filled attribute by attribute. Containers are converted by copy through
  // `stl.h`, so a list has to be assigned whole; appending to one read from the object changes
  // only the copy.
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

  // The names in `py::arg` are the keywords Python callers may use, so renaming one breaks calls
  // that pass it by name.
  m.def("check_json", &checkJson, py::arg("filter"), py::arg("path"), py::arg("encoding"));
  // Loads a code page by name, raising ValueError as an open would.
  m.def(
      "load_code_page", [](const std::string& name) { (void)loadCodePage(name); }, py::arg("name"));

  // Without a `py::init`, Python cannot construct a `Database` directly and gets one from
  // `open_path` or `open_memory`. No binding here carries a call guard, so each method is entered
  // with the interpreter's lock held, and one that is to run without it must release it itself.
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
