// Hands collected columns to Python as numpy arrays and Python objects.
#include "python_values.h"

#include <datetime.h>
#include <pybind11/numpy.h>

#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace py = pybind11;

namespace zuved::python {
namespace {

// Turns a column's collected vectors into a (role, data, extra) tuple, or one row of it into a
// single Python value. partsColumnToPython does the main work: it switches on the plan's kind,
// joins the parts' vectors, and either hands the result to numpy in place or builds an object
// array. columnToPython wraps a lone column as one part and goes the same way. Text rows depend on
// the parts' sharing lists, so these must be filled before textObjects runs. Conversion takes the
// buffers out of the parts, so a column can be converted once.
constexpr int64_t kNanosPerDay = 86'400'000'000'000;
constexpr int32_t kSecondsPerDay = 86'400;

// A one-dimensional array over a vector's elements, which it then owns.
template <typename T>
py::array arrayOwning(std::vector<T>&& values, const py::dtype& dtype) {
  auto* owned = new std::vector<T>(std::move(values));
  // The capsule becomes the array's base, so numpy uses the vector's memory in place and the
  // vector is deleted when the last array over it goes. Without a base numpy would copy the data.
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
    // Null stands for None only while no Python error is set. With one set, make has failed, and
    // out releases the slots filled so far as the exception leaves.
    if (value == nullptr) {
      if (PyErr_Occurred()) throw py::error_already_set();
      value = Py_NewRef(Py_None);
    }
    // The slot may still hold what numpy put there when it made the array, so that reference is
    // dropped before the new one is stored.
    Py_XDECREF(slots[i]);
    slots[i] = value;
  }
  return out;
}

PyObject* textAt(const ColumnData& c, size_t i) {
  if (c.missing[i]) return nullptr;
  // ends holds one more offset than there are rows: with ends {0, 5, 5, 9}, row 0 is bytes 0 to 4,
  // row 1 is an empty text and row 2 is bytes 5 to 8.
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

// Column `k` of every part, one after another; each part's own is freed
// as it is taken.
template <typename T>
std::vector<T> joined(std::vector<FramePart>& parts, size_t k, std::vector<T> ColumnData::*member) {
  if (parts.size() == 1) return std::move(parts[0].columns[k].*member);
  size_t n = 0;
  for (const FramePart& part : parts) n += (part.columns[k].*member).size();
  std::vector<T> out;
  out.reserve(n);
  for (FramePart& part : parts) {
    std::vector<T>& from = part.columns[k].*member;
    out.insert(out.end(), from.begin(), from.end());
    // clear() would keep the capacity; swapping with an empty vector gives it up at once, so the
    // source columns do not all stay in memory until the join is done.
    std::vector<T>().swap(from);
  }
  return out;
}

// A new str of UTF-8 text: ASCII copied straight in, anything else decoded.
PyObject* newText(std::string_view utf8) {
  // In UTF-8 each byte of a non-ASCII character has its top bit set, so one pass of or-ing finds
  // them: é is C3 A9 and makes high 0xEB.
  unsigned char high = 0;
  for (const char ch : utf8) high |= static_cast<unsigned char>(ch);
  if (high >= 0x80) return decodeText(utf8).release().ptr();
  PyObject* text = PyUnicode_New(static_cast<py::ssize_t>(utf8.size()), 127);
  if (text == nullptr) throw py::error_already_set();
  std::memcpy(PyUnicode_DATA(text), utf8.data(), utf8.size());
  return text;
}

// The text column `k` of the parts as one object array: a row that shares
// the text of an earlier row of its part (FramePart::sharing) takes its str.
py::array textObjects(std::vector<FramePart>& parts, size_t k) {
  size_t n = 0;
  for (const FramePart& part : parts) n += part.columns[k].missing.size();
  py::array out(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
  auto** slots = static_cast<PyObject**>(out.mutable_data());
  size_t base = 0;
  for (FramePart& part : parts) {
    ColumnData& c = part.columns[k];
    const std::vector<uint32_t>& sharing = part.sharing[k];
    const std::string_view text(c.text);
    for (size_t i = 0; i < c.missing.size(); ++i) {
      // sharing counts from the part's own first row, so base is added: in a part that starts at
      // row 100, a row whose sharing is 3 takes the str in slot 103. That slot is already filled,
      // as it belongs to an earlier row.
      PyObject* value;
      if (c.missing[i])
        value = Py_NewRef(Py_None);
      else if (sharing[i] != i)
        value = Py_NewRef(slots[base + sharing[i]]);
      else
        value = newText(text.substr(c.ends[i], c.ends[i + 1] - c.ends[i]));
      Py_XDECREF(slots[base + i]);
      slots[base + i] = value;
    }
    base += c.missing.size();
    // text still points into c.text, so this swap has to wait until the part's last row is made.
    std::string().swap(c.text);
    std::vector<uint64_t>().swap(c.ends);
    std::vector<uint32_t>().swap(part.sharing[k]);
  }
  return out;
}

// datetime.time objects, at most one per second of the day, shared by its
// rows; None for a null time.
py::array timeObjects(const std::vector<int32_t>& seconds) {
  // The datetime C API pointer is null in this source file until the import here, and
  // PyTime_FromTime calls through it.
  if (PyDateTimeAPI == nullptr) {
    PyDateTime_IMPORT;
    if (PyDateTimeAPI == nullptr) throw py::error_already_set();
  }
  std::vector<py::object> seen(kSecondsPerDay);
  return objectArray(seconds.size(), [&](size_t i) -> PyObject* {
    const int32_t s = seconds[i];
    // Seconds outside 0 to 86399 become None, which also keeps the index within seen.
    if (s < 0 || s >= kSecondsPerDay) return nullptr;
    if (!seen[s]) {
      PyObject* made = PyTime_FromTime(s / 3600, s / 60 % 60, s % 60, 0);
      if (made == nullptr) throw py::error_already_set();
      seen[s] = py::reinterpret_steal<py::object>(made);
    }
    return seen[s].inc_ref().ptr();
  });
}

}  // namespace

// A stray byte such as 0xE9 becomes the surrogate U+DCE9, which encoding with surrogateescape
// turns back into the same byte.
py::object decodeText(std::string_view utf8) {
  PyObject* text =
      PyUnicode_DecodeUTF8(utf8.data(), static_cast<py::ssize_t>(utf8.size()), "surrogateescape");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(text);
}

// The column is moved into a local part, so whatever the conversion leaves in it is freed on
// return.
py::tuple columnToPython(const ColumnPlan& plan, ColumnData& c) {
  std::vector<FramePart> parts(1);
  parts[0].columns.push_back(std::move(c));
  shareTexts(parts[0]);
  return partsColumnToPython(plan, parts, 0);
}

py::tuple partsColumnToPython(const ColumnPlan& plan, std::vector<FramePart>& parts, size_t k) {
  const FrameKind kind = plan.kind;
  const char* role = frameKindName(kind);
  switch (kind) {
    case FrameKind::Integer: {
      py::array values = arrayOwning(joined(parts, k, &ColumnData::ints), py::dtype::of<int32_t>());
      py::array mask = arrayOwning(joined(parts, k, &ColumnData::missing), py::dtype("bool"));
      return py::make_tuple(role, values, mask);
    }
    case FrameKind::Float:
      return py::make_tuple(
          role, arrayOwning(joined(parts, k, &ColumnData::floats), py::dtype::of<double>()),
          py::none());
    case FrameKind::Text: return py::make_tuple(role, textObjects(parts, k), py::none());
    case FrameKind::Choice: {
      // The field's choice texts, then any other text a record held, in
      // the order the table first holds them.
      py::list categories;
      for (const std::string& text : plan.categories) categories.append(decodeText(text));
      const auto known = static_cast<int32_t>(plan.categories.size());
      std::unordered_map<std::string, int32_t> extraCode;
      for (FramePart& part : parts) {
        ColumnData& c = part.columns[k];
        if (c.extras.empty()) continue;
        std::vector<int32_t> codes;
        for (const std::string& text : c.extras) {
          // Extra texts are numbered across all parts. With 2 known categories and parts holding
          // extras {X, Y} and {Y, Z}, X gets 2, Y 3 and Z 4, so the second part's codes 2 and 3
          // become 3 and 4.
          auto [it, added] =
              extraCode.try_emplace(text, known + static_cast<int32_t>(extraCode.size()));
          if (added) categories.append(decodeText(text));
          codes.push_back(it->second);
        }
        // Codes below known, the negative ones for null among them, mean the same in every part
        // and stay as they are.
        for (int32_t& code : c.ints)
          if (code >= known) code = codes[static_cast<size_t>(code - known)];
      }
      return py::make_tuple(
          role, arrayOwning(joined(parts, k, &ColumnData::ints), py::dtype::of<int32_t>()),
          categories);
    }
    case FrameKind::Date: {
      std::vector<int64_t> dates = joined(parts, k, &ColumnData::dates);
      // Day 1 becomes 86'400'000'000'000 nanoseconds; kNoDate marks a null date and must not be
      // scaled.
      for (int64_t& d : dates)
        if (d != kNoDate) d *= kNanosPerDay;
      return py::make_tuple(role, arrayOwning(std::move(dates), py::dtype::of<int64_t>()),
                            py::none());
    }
    case FrameKind::Time: {
      const std::vector<int32_t> seconds = joined(parts, k, &ColumnData::ints);
      return py::make_tuple(role, timeObjects(seconds), py::none());
    }
    case FrameKind::Empty: {
      size_t n = 0;
      for (const FramePart& part : parts) n += part.columns[k].missing.size();
      return py::make_tuple(role, objectArray(n, [](size_t) { return nullptr; }), py::none());
    }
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
      // An extra text's code counts into this column's own extras, as no joining has renumbered
      // it: with 2 categories, code 3 is extras[1].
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
