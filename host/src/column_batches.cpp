// column_batches.cpp - delivered records built into per-column batches on
// the reading threads: the roles, dates, times and choices as the host
// library gives them.
#include "zuved/column_batches.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "zuved/column_names.h"
#include "zuved/dates.h"
#include "zuved/number_value.h"

namespace zuved {
namespace {

// Turns rows into typed column arrays, one batch at a time. planColumns fixes each column's name,
// kind and choice codes, and selectColumns can narrow that plan to the wanted columns. A
// ColumnBatchBuilder then sends every value of an added row through put, which appends to the
// arrays its kind uses, so entry r of each belongs to row r of the batch. take hands the batch
// over and starts an empty one under the same plan.
ColumnKind kindOf(ColumnRole role, bool typedDates) {
  switch (role) {
    case ColumnRole::Integer: return ColumnKind::Integer;
    case ColumnRole::Float: return ColumnKind::Float;
    case ColumnRole::Choice: return ColumnKind::Choice;
    case ColumnRole::Date: return typedDates ? ColumnKind::Date : ColumnKind::Text;
    case ColumnRole::Time: return typedDates ? ColumnKind::Time : ColumnKind::Text;
    case ColumnRole::Empty: return ColumnKind::Empty;
    case ColumnRole::Text:
    case ColumnRole::Digits: break;
  }
  return ColumnKind::Text;
}

}  // namespace

const char* columnKindName(ColumnKind kind) noexcept {
  switch (kind) {
    case ColumnKind::Integer: return "integer";
    case ColumnKind::Float: return "float";
    case ColumnKind::Text: return "text";
    case ColumnKind::Choice: return "choice";
    case ColumnKind::Date: return "date";
    case ColumnKind::Time: return "time";
    case ColumnKind::Empty: return "empty";
  }
  return "empty";
}

// Choice codes follow the order of first appearance after conversion. Stored choices that convert
// to one text share a code: texts A, B, A give A code 0 and B code 1, with two categories.
std::vector<ColumnPlan> planColumns(const std::vector<Column>& columns, const CodePage& codePage,
                                    bool typedDates) {
  std::vector<std::string> names = columnNames(columns, codePage);
  std::vector<ColumnPlan> plan(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    ColumnPlan& p = plan[i];
    p.source = i;
    p.name = std::move(names[i]);
    p.kind = kindOf(columns[i].role, typedDates);
    for (const std::string& stored : columns[i].choices) {
      std::string text;
      codePage.append(stored, text);
      if (p.codeOf.try_emplace(text, static_cast<int32_t>(p.categories.size())).second)
        p.categories.push_back(std::move(text));
    }
  }
  return plan;
}

// The result is in the order of `wanted`, not of the table. Each copied plan keeps its `source`,
// so it still points at the right value of a full row.
std::vector<ColumnPlan> selectColumns(const std::vector<ColumnPlan>& all,
                                      const std::vector<std::string>& wanted) {
  std::vector<std::string> names;
  for (const ColumnPlan& c : all) names.push_back(c.name);
  std::vector<ColumnPlan> chosen;
  std::vector<bool> taken(all.size(), false);
  for (const std::string& name : wanted) {
    const size_t found = findColumn(names, name);
    // A column twice would be a frame with two columns of one name.
    if (taken[found]) throw std::invalid_argument("columns names \"" + names[found] + "\" twice");
    taken[found] = true;
    chosen.push_back(all[found]);
  }
  return chosen;
}

void reserveColumns(std::vector<ColumnData>& columns, uint64_t rows) {
  // A larger count is cut to 4294967295. This sets capacity only, so rows beyond it can still be
  // added.
  const auto n =
      static_cast<size_t>(std::min<uint64_t>(rows, std::numeric_limits<uint32_t>::max()));
  for (ColumnData& c : columns) {
    switch (c.kind) {
      case ColumnKind::Integer:
        c.ints.reserve(n);
        c.missing.reserve(n);
        break;
      case ColumnKind::Float: c.floats.reserve(n); break;
      case ColumnKind::Text:
        c.missing.reserve(n);
        // One more than the rows, for the leading 0 that fresh puts in.
        c.ends.reserve(n + 1);
        break;
      case ColumnKind::Choice:
      case ColumnKind::Time: c.ints.reserve(n); break;
      case ColumnKind::Date: c.dates.reserve(n); break;
      case ColumnKind::Empty: c.missing.reserve(n); break;
    }
  }
}

ColumnBatchBuilder::ColumnBatchBuilder(const std::vector<ColumnPlan>& plan,
                                       const CodePage& codePage)
    : plan_(plan), codePage_(codePage) {
  // Sums the fixed bytes a row takes, whatever its values: an Integer, a Text and a Date column
  // make 5 + 9 + 8 = 22. The text itself varies and is counted in put.
  for (const ColumnPlan& c : plan_) {
    switch (c.kind) {
      case ColumnKind::Integer: rowBytes_ += sizeof(int32_t) + 1; break;
      case ColumnKind::Text: rowBytes_ += sizeof(uint64_t) + 1; break;
      case ColumnKind::Float:
      case ColumnKind::Date: rowBytes_ += 8; break;
      case ColumnKind::Choice:
      case ColumnKind::Time: rowBytes_ += sizeof(int32_t); break;
      case ColumnKind::Empty: rowBytes_ += 1; break;
    }
  }
  fresh();
}

void ColumnBatchBuilder::add(const Row& row) {
  static const Value kNull{};
  for (size_t k = 0; k < plan_.size(); ++k) {
    const size_t i = plan_[k].source;
    // A row too short for the column gives a null, so that every column still grows by one entry.
    put(plan_[k], batch_->columns[k], i < row.values.size() ? row.values[i] : kNull);
  }
  if (batch_->unmapped) {
    batch_->unmapped->countRow(row, batch_->rows);
    // A running total, one entry per row, taken after the row was counted.
    batch_->unmappedUpTo.push_back(batch_->unmapped->count());
  }
  // Raised last: until here `rows` is the index of the row being added, which put and countRow
  // rely on.
  ++batch_->rows;
}

size_t ColumnBatchBuilder::bytes() const { return batch_->rows * rowBytes_ + batch_->textBytes; }

void ColumnBatchBuilder::reserve(uint64_t rows) { reserveColumns(batch_->columns, rows); }

// Capacity set by reserve goes with the batch handed over; the new one starts without it.
std::unique_ptr<RowBatch> ColumnBatchBuilder::take() {
  std::unique_ptr<RowBatch> done = std::move(batch_);
  fresh();
  return done;
}

void ColumnBatchBuilder::fresh() {
  batch_ = std::make_unique<ColumnBatch>();
  batch_->columns.resize(plan_.size());
  for (size_t k = 0; k < plan_.size(); ++k) {
    batch_->columns[k].kind = plan_[k].kind;
    // With this first 0, the text of row r runs from ends[r] to ends[r + 1], and row 0 needs no
    // special case.
    if (plan_[k].kind == ColumnKind::Text) batch_->columns[k].ends.push_back(0);
  }
  std::vector<size_t> shown;
  for (const ColumnPlan& c : plan_) shown.push_back(c.source);
  UnmappedBytes unmapped(codePage_, shown);
  if (unmapped.counting()) batch_->unmapped.emplace(std::move(unmapped));
}

void ColumnBatchBuilder::put(const ColumnPlan& plan, ColumnData& c, const Value& v) {
  using T = Value::Type;
  switch (c.kind) {
    case ColumnKind::Integer:
      c.ints.push_back(v.type == T::Int32 ? v.i32 : 0);
      // The flag tells a missing value from a real 0, as both store 0 in `ints`.
      c.missing.push_back(v.type == T::Int32 ? 0 : 1);
      return;
    case ColumnKind::Float: {
      // NaN stands for a missing value here, as this kind keeps no `missing` flags.
      double d = std::numeric_limits<double>::quiet_NaN();
      if (v.type == T::Float8)
        d = v.f64;
      else if (v.type == T::Float4)
        d = floatValue(v.f32);
      else if (v.type == T::Int32)
        d = v.i32;
      c.floats.push_back(d);
      return;
    }
    case ColumnKind::Text: {
      const size_t before = c.text.size();
      if (v.type == T::String) codePage_.append(v.text, c.text);
      batch_->textBytes += c.text.size() - before;
      c.missing.push_back(v.type == T::String ? 0 : 1);
      // Pushed for a null too, which leaves an empty span. The values "ab", null, "c" give ends 0,
      // 2, 2, 3, and only the flag tells the null from an empty text.
      c.ends.push_back(c.text.size());
      return;
    }
    case ColumnKind::Choice: {
      if (v.type != T::String) {
        c.ints.push_back(kNoValue);
        return;
      }
      // Matched by the converted text, as the categories are.
      scratch_.clear();
      codePage_.append(v.text, scratch_);
      if (auto known = plan.codeOf.find(scratch_); known != plan.codeOf.end()) {
        c.ints.push_back(known->second);
        return;
      }
      // Texts outside the plan are numbered on from its categories: with three of them, the first
      // new text gets 3, the next 4, and a repeat of the first gets 3 again. These codes hold only
      // within this batch, whose `extras` names them.
      const auto next = static_cast<int32_t>(plan.categories.size() + c.extras.size());
      auto [it, added] = c.extraCode.try_emplace(scratch_, next);
      if (added) c.extras.push_back(scratch_);
      c.ints.push_back(it->second);
      return;
    }
    case ColumnKind::Date:
      // A date that names no calendar day is counted, and becomes no date.
      if (v.type == T::String && !v.date.valid())
        batch_->invalidRows.push_back(static_cast<uint32_t>(batch_->rows));
      // A null also becomes kNoDate but is not listed in `invalidRows`, which keeps missing dates
      // apart from impossible ones.
      c.dates.push_back(v.type == T::String && v.date.valid() ? daysSinceEpoch(v.date) : kNoDate);
      return;
    case ColumnKind::Time:
      if (v.type == T::String && v.seconds < 0)
        batch_->invalidTimeRows.push_back(static_cast<uint32_t>(batch_->rows));
      // Zero seconds is a valid time; only a negative count marks a text that is no time.
      c.ints.push_back(v.type == T::String && v.seconds >= 0 ? v.seconds : kNoValue);
      return;
    case ColumnKind::Empty: c.missing.push_back(1); return;
  }
}

}  // namespace zuved
