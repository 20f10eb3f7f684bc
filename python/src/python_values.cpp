// Hands collected columns to Python as numpy arrays and Python objects.
#include "python_values.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <string_view>
#include <unordered_map>

namespace py = pybind11;

namespace zuved::python {
namespace {

constexpr int64_t kNanosPerDay = 86'400'000'000'000;
constexpr int32_t kSecondsPerDay = 86'400;
constexpr size_t kMostSharedTexts = 1 << 16;

// A one-dimensional array over a vector's elements, which it then owns.
template <typename T>
py::array arrayOwning(std::vector<T>&& values, const py::dtype& dtype) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array(dtype, {static_cast<py::ssize_t>(owned->size())},
                   {static_cast<py::ssize_t>(sizeof(T))}, owned->data(), owner);
}

// An object array of `n` entries, each set by `make(i)` (a new reference,
// or null for None).
template <typename Make>
py::array objectArray(size_t n, Make make) {
  py::array out(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
  auto** slots = static_cast<PyObject**>(out.mutable_data());
  for (size_t i = 0; i < n; ++i) {
    PyObject* value = make(i);
    if (value == nullptr) {
      if (PyErr_Occurred()) throw py::error_already_set();
      value = Py_NewRef(Py_None);
    }
    Py_XDECREF(slots[i]);
    slots[i] = value;
  }
  return out;
}

PyObject* textAt(const ColumnData& c, size_t i) {
  if (c.missing[i]) return nullptr;
  const uint64_t start = c.ends[i], end = c.ends[i + 1];
  return decodeText(std::string_view(c.text).substr(start, end - start)).release().ptr();
}

py::object timeOf(int32_t seconds) {
  return py::module_::import("datetime")
      .attr("time")(seconds / 3600, seconds / 60 % 60, seconds % 60);
}

py::object dateOf(int64_t days) {
  // datetime.date ordinal 719163 is 1970-01-01.
  return py::module_::import("datetime").attr("date").attr("fromordinal")(days + 719163);
}

}  // namespace

py::object decodeText(std::string_view utf8) {
  PyObject* text =
      PyUnicode_DecodeUTF8(utf8.data(), static_cast<py::ssize_t>(utf8.size()), "surrogateescape");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(text);
}

py::tuple columnToPython(const ColumnPlan& plan, ColumnData& c) {
  const char* role = frameKindName(c.kind);
  switch (c.kind) {
    case FrameKind::Integer: {
      py::array values = arrayOwning(std::move(c.ints), py::dtype::of<int32_t>());
      py::array mask = arrayOwning(std::move(c.missing), py::dtype("bool"));
      return py::make_tuple(role, values, mask);
    }
    case FrameKind::Float:
      return py::make_tuple(role, arrayOwning(std::move(c.floats), py::dtype::of<double>()),
                            py::none());
    case FrameKind::Text: {
      // Rows that hold the same text share one str, while that pays: the
      // cache stops growing at kMostSharedTexts and is given up once it
      // is full and saves less than half of the objects.
      std::unordered_map<std::string_view, py::object> shared;
      uint64_t hits = 0, misses = 0;
      bool sharing = true;
      py::array values = objectArray(c.missing.size(), [&](size_t i) -> PyObject* {
        if (c.missing[i]) return nullptr;
        if (!sharing) return textAt(c, i);
        const std::string_view text =
            std::string_view(c.text).substr(c.ends[i], c.ends[i + 1] - c.ends[i]);
        if (auto it = shared.find(text); it != shared.end()) {
          ++hits;
          return it->second.inc_ref().ptr();
        }
        ++misses;
        py::object made = decodeText(text);
        if (shared.size() < kMostSharedTexts)
          shared.emplace(text, made);
        else if (hits < misses)
          sharing = false;
        return made.release().ptr();
      });
      shared.clear();
      std::string().swap(c.text);
      std::vector<uint64_t>().swap(c.ends);
      return py::make_tuple(role, values, py::none());
    }
    case FrameKind::Choice: {
      // The field's choice texts, then any other text a record held.
      py::list categories;
      for (const std::string& text : plan.categories) categories.append(decodeText(text));
      for (const std::string& text : c.extras) categories.append(decodeText(text));
      return py::make_tuple(role, arrayOwning(std::move(c.ints), py::dtype::of<int32_t>()),
                            categories);
    }
    case FrameKind::Date: {
      for (int64_t& d : c.dates)
        if (d != kNoDate) d *= kNanosPerDay;
      return py::make_tuple(role, arrayOwning(std::move(c.dates), py::dtype::of<int64_t>()),
                            py::none());
    }
    case FrameKind::Time: {
      // At most one object per second of the day, shared by its rows.
      std::vector<py::object> seen(kSecondsPerDay);
      py::array values = objectArray(c.ints.size(), [&](size_t i) -> PyObject* {
        const int32_t s = c.ints[i];
        if (s < 0 || s >= kSecondsPerDay) return nullptr;
        if (!seen[s]) seen[s] = timeOf(s);
        return seen[s].inc_ref().ptr();
      });
      return py::make_tuple(role, values, py::none());
    }
    case FrameKind::Empty:
      return py::make_tuple(role, objectArray(c.missing.size(), [](size_t) { return nullptr; }),
                            py::none());
  }
  return py::make_tuple("empty", py::none(), py::none());
}

py::object cellToPython(const ColumnPlan& plan, const ColumnData& c, size_t i) {
  switch (c.kind) {
    case FrameKind::Integer: return c.missing[i] ? py::none() : py::object(py::int_(c.ints[i]));
    case FrameKind::Float: return py::float_(c.floats[i]);
    case FrameKind::Text: {
      PyObject* text = textAt(c, i);
      if (text == nullptr && PyErr_Occurred()) throw py::error_already_set();
      return text ? py::reinterpret_steal<py::object>(text) : py::none();
    }
    case FrameKind::Choice: {
      const int32_t code = c.ints[i];
      if (code < 0) return py::none();
      const auto known = static_cast<int32_t>(plan.categories.size());
      return decodeText(code < known ? plan.categories[code] : c.extras[code - known]);
    }
    case FrameKind::Date: return c.dates[i] == kNoDate ? py::none() : dateOf(c.dates[i]);
    case FrameKind::Time: return c.ints[i] < 0 ? py::none() : timeOf(c.ints[i]);
    case FrameKind::Empty: return py::none();
  }
  return py::none();
}

}  // namespace zuved::python
