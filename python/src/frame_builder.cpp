// Collects delivered records into per-column buffers, and joins the buffers of parts.
#include "frame_builder.h"

#include <limits>
#include <stdexcept>

#include "table_columns.h"

namespace zuved::python {
namespace {

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int year, int month, int day) {
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<int64_t>(era) * 146097 + doe - 719468;
}

int digitsAt(const char *text, size_t at, size_t count) {
  int n = 0;
  for (size_t i = 0; i < count; ++i) n = n * 10 + (text[at + i] - '0');
  return n;
}

// "hh:mm:ss" as seconds of the day, or kNotATime.
int32_t secondsOfDay(std::string_view t) {
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return kNotATime;
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (t[i] < '0' || t[i] > '9') return kNotATime;
  const int h = digitsAt(t.data(), 0, 2), m = digitsAt(t.data(), 3, 2), s = digitsAt(t.data(), 6, 2);
  if (h > 23 || m > 59 || s > 59) return kNotATime;
  return h * 3600 + m * 60 + s;
}

ColumnRole roleOf(const zuved::Column &column, const FieldLayout *field, bool isoDates) {
  switch (column.kind) {
    case zuved::ValueKind::Int32: return ColumnRole::Integer;
    case zuved::ValueKind::Float4:
    case zuved::ValueKind::Float8: return ColumnRole::Float;
    case zuved::ValueKind::Other: return ColumnRole::Empty;
    case zuved::ValueKind::String: break;
  }
  if (field == nullptr) return ColumnRole::Text;
  switch (field->type) {
    case FieldType::Choice: return ColumnRole::Choice;
    case FieldType::Date: return isoDates ? ColumnRole::Date : ColumnRole::Text;
    case FieldType::Time: return ColumnRole::Time;
    default: return ColumnRole::Text;
  }
}

}  // namespace

const char *roleName(ColumnRole role) noexcept {
  switch (role) {
    case ColumnRole::Integer: return "integer";
    case ColumnRole::Float: return "float";
    case ColumnRole::Text: return "text";
    case ColumnRole::Choice: return "choice";
    case ColumnRole::Date: return "date";
    case ColumnRole::Time: return "time";
    case ColumnRole::Empty: return "empty";
  }
  return "empty";
}

std::vector<ColumnPlan> planColumns(const std::vector<zuved::Column> &columns,
                                    const std::vector<FieldLayout> &fields,
                                    const cli::CodePage &codePage, bool isoDates) {
  std::vector<std::string> names = cli::outputNames(columns, codePage);
  std::vector<ColumnPlan> plan(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    plan[i].source = i;
    plan[i].name = std::move(names[i]);
    plan[i].role = roleOf(columns[i], i < fields.size() ? &fields[i] : nullptr, isoDates);
  }
  return plan;
}

std::vector<ColumnPlan> selectColumns(const std::vector<ColumnPlan> &all,
                                      const std::vector<std::string> &wanted) {
  std::vector<ColumnPlan> chosen;
  for (const std::string &name : wanted) {
    const ColumnPlan *found = nullptr;
    for (const ColumnPlan &c : all)
      if (found == nullptr && c.name == name) found = &c;
    for (const ColumnPlan &c : all)
      if (found == nullptr && sameIgnoringAsciiCase(c.name, name)) found = &c;
    if (found == nullptr) throw std::invalid_argument("no column named \"" + name + "\"");
    chosen.push_back(*found);
  }
  return chosen;
}

FrameBuilder::FrameBuilder(std::vector<ColumnPlan> plan, const cli::CodePage &codePage,
                           cli::IsoDateRule dateRule, std::optional<uint64_t> limit)
    : codePage_(codePage), dateRule_(dateRule), limit_(limit) {
  columns_.resize(plan.size());
  for (size_t i = 0; i < plan.size(); ++i) {
    columns_[i].plan = std::move(plan[i]);
    if (columns_[i].plan.role == ColumnRole::Text) columns_[i].ends.push_back(0);
  }
}

uint64_t FrameBuilder::invalidDates() const noexcept {
  uint64_t n = 0;
  for (const ColumnData &c : columns_) n += c.invalid;
  return n;
}

void FrameBuilder::endAt(uint32_t end, uint32_t recordLength) {
  end_ = end;
  recordLength_ = recordLength;
}

void FrameBuilder::absorb(FrameBuilder &other) {
  for (size_t i = 0; i < columns_.size() && i < other.columns_.size(); ++i)
    columns_[i].absorb(other.columns_[i]);
  rows_ += other.rows_;
  other.rows_ = 0;
}

bool FrameBuilder::row(const zuved::Row &row) {
  static const zuved::Value kNull{};
  if (end_ && row.position >= *end_) {
    // The scan for this record began past the end, so the previous record
    // ended there; past deleted records it may itself lie beyond the end,
    // where the next part of the file is read from.
    if (rows_ > 0 && row.position - recordLength_ >= *end_) {
      for (ColumnData &c : columns_) c.dropLast();
      --rows_;
    }
    reachedEnd_ = true;
    return false;
  }
  for (ColumnData &c : columns_) {
    const size_t i = c.plan.source;
    add(c, i < row.values.size() ? row.values[i] : kNull);
  }
  ++rows_;
  return !limit_ || rows_ < *limit_;
}

void ColumnData::dropLast() {
  switch (plan.role) {
    case ColumnRole::Integer:
      ints.pop_back();
      missing.pop_back();
      break;
    case ColumnRole::Float: floats.pop_back(); break;
    case ColumnRole::Text:
      missing.pop_back();
      ends.pop_back();
      text.resize(ends.back());
      break;
    case ColumnRole::Choice:
      ints.pop_back();
      if (lastAddedCategory) {
        codeOf.erase(categories.back());
        categories.pop_back();
      }
      break;
    case ColumnRole::Date: dates.pop_back(); break;
    case ColumnRole::Time: ints.pop_back(); break;
    case ColumnRole::Empty: missing.pop_back(); break;
  }
  if (lastInvalid) --invalid;
  lastAddedCategory = lastInvalid = false;
}

template <typename T>
static void appendAndFree(std::vector<T> &to, std::vector<T> &from) {
  to.insert(to.end(), from.begin(), from.end());
  std::vector<T>().swap(from);
}

void ColumnData::absorb(ColumnData &o) {
  appendAndFree(missing, o.missing);
  appendAndFree(floats, o.floats);
  appendAndFree(dates, o.dates);
  if (plan.role == ColumnRole::Choice) {
    // Codes of the other part's categories, as this one numbers them.
    std::vector<int32_t> code(o.categories.size());
    for (size_t k = 0; k < o.categories.size(); ++k) {
      auto [it, added] = codeOf.try_emplace(o.categories[k], static_cast<int32_t>(categories.size()));
      if (added) categories.push_back(o.categories[k]);
      code[k] = it->second;
    }
    for (int32_t &c : o.ints)
      if (c >= 0) c = code[c];
  }
  appendAndFree(ints, o.ints);
  if (plan.role == ColumnRole::Text) {
    const uint64_t shift = text.size();
    text += o.text;
    for (size_t k = 1; k < o.ends.size(); ++k) ends.push_back(o.ends[k] + shift);
    std::string().swap(o.text);
    std::vector<uint64_t>().swap(o.ends);
  }
  invalid += o.invalid;
  o.invalid = 0;
}

void FrameBuilder::add(ColumnData &c, const zuved::Value &v) {
  using T = zuved::Value::Type;
  c.lastAddedCategory = c.lastInvalid = false;
  switch (c.plan.role) {
    case ColumnRole::Integer:
      c.ints.push_back(v.type == T::Int32 ? v.i32 : 0);
      c.missing.push_back(v.type == T::Int32 ? 0 : 1);
      return;
    case ColumnRole::Float: {
      double d = std::numeric_limits<double>::quiet_NaN();
      if (v.type == T::Float8) d = v.f64;
      else if (v.type == T::Float4) d = static_cast<double>(v.f32);
      else if (v.type == T::Int32) d = v.i32;
      c.floats.push_back(d);
      return;
    }
    case ColumnRole::Text:
      if (v.type == T::String) codePage_.append(v.text, c.text);
      c.missing.push_back(v.type == T::String ? 0 : 1);
      c.ends.push_back(c.text.size());
      return;
    case ColumnRole::Choice: {
      if (v.type != T::String) {
        c.ints.push_back(kNoValue);
        return;
      }
      // Keyed by the converted text: bytes the code page has no character
      // for all become the same replacement text, and categories must differ.
      scratch_.clear();
      codePage_.append(v.text, scratch_);
      auto [it, added] = c.codeOf.try_emplace(scratch_, static_cast<int32_t>(c.categories.size()));
      if (added) c.categories.push_back(scratch_);
      c.lastAddedCategory = added;
      c.ints.push_back(it->second);
      return;
    }
    case ColumnRole::Date: {
      char iso[cli::kIsoDateLength];
      if (v.type != T::String) {
        c.dates.push_back(kNoDate);
      } else if (cli::toIsoDate(v.text, dateRule_, iso)) {
        c.dates.push_back(daysFromCivil(digitsAt(iso, 0, 4), digitsAt(iso, 5, 2), digitsAt(iso, 8, 2)));
      } else {
        c.dates.push_back(kNoDate);
        ++c.invalid;
        c.lastInvalid = true;
      }
      return;
    }
    case ColumnRole::Time: {
      int32_t s = v.type == T::String ? secondsOfDay(v.text) : kNoValue;
      if (s == kNotATime) {
        ++c.invalid;
        c.lastInvalid = true;
        s = kNoValue;
      }
      c.ints.push_back(s);
      return;
    }
    case ColumnRole::Empty:
      c.missing.push_back(1);
      return;
  }
}

}  // namespace zuved::python
