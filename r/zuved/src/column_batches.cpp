// Values of delivered records into per-column batches, on the reading
// threads: the roles, dates, times and choices all as the host library
// gives them.
#include "column_batches.h"

#include <limits>

#include "zuved/column_names.h"
#include "zuved/dates.h"
#include "zuved/number_value.h"

namespace zuved::r {
namespace {

// Text and Digits leave the switch by break and share the last return. Without typedDates, dates
// and times become Text too, so put() skips its date and time checks for them.
RKind kindOf(ColumnRole role, bool typedDates) {
  switch (role) {
    case ColumnRole::Integer: return RKind::Integer;
    case ColumnRole::Float: return RKind::Double;
    case ColumnRole::Choice: return RKind::Factor;
    case ColumnRole::Date: return typedDates ? RKind::Date : RKind::Text;
    case ColumnRole::Time: return typedDates ? RKind::Time : RKind::Text;
    case ColumnRole::Empty: return RKind::Empty;
    case ColumnRole::Text:
    case ColumnRole::Digits: break;
  }
  return RKind::Text;
}

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

}  // namespace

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
      // The code is the number of levels so far: converted texts A, B, A get 0 and 1, and the
      // second A adds neither a code nor a level. The key is a copy, so text can still be moved
      // into levels.
      if (p.codeOf.try_emplace(text, static_cast<int32_t>(p.levels.size())).second)
        p.levels.push_back(std::move(text));
    }
  }
  return plan;
}

BatchFiller::BatchFiller(const std::vector<ColumnPlan>& plan, const CodePage& codePage)
    : plan_(plan), codePage_(codePage) {
  // Adds up the fixed bytes that put() stores per row: an Integer, a Text and a Double column make
  // 5 + 5 + 8 = 18. The length of the texts varies, so put() counts it apart in textBytes.
  for (const ColumnPlan& c : plan_) {
    switch (c.kind) {
      case RKind::Integer: rowBytes_ += sizeof(int32_t) + 1; break;
      case RKind::Text: rowBytes_ += sizeof(uint32_t) + 1; break;
      case RKind::Double:
      case RKind::Date:
      case RKind::Time: rowBytes_ += sizeof(double); break;
      case RKind::Factor: rowBytes_ += sizeof(int32_t); break;
      case RKind::Empty: break;
    }
  }
  fresh();
}

void BatchFiller::fresh() {
  batch_ = std::make_unique<ColumnBatch>();
  batch_->columns.resize(plan_.size());
  for (size_t k = 0; k < plan_.size(); ++k)
    if (plan_[k].kind == RKind::Text) batch_->columns[k].ends.push_back(0);
  std::vector<size_t> shown;
  for (const ColumnPlan& c : plan_) shown.push_back(c.source);
  auto unmapped = std::make_unique<UnmappedBytes>(codePage_, shown);
  if (unmapped->counting()) batch_->unmapped = std::move(unmapped);
}

void BatchFiller::add(const Row& row) {
  static const Value kNull{};
  for (size_t k = 0; k < plan_.size(); ++k) {
    // A row may hold fewer values than the document has columns; a column past its end gets an
    // empty Value, so that no column falls a row behind.
    const size_t i = plan_[k].source;
    put(plan_[k], batch_->columns[k], i < row.values.size() ? row.values[i] : kNull);
  }
  if (batch_->unmapped) {
    // Must come before rows is incremented, as countRow takes the row's index within the batch.
    // The running total lets a consumer that takes just the first n rows find their count at n -
    // 1.
    batch_->unmapped->countRow(row, batch_->rows);
    batch_->unmappedUpTo.push_back(batch_->unmapped->count());
  }
  ++batch_->rows;
}

size_t BatchFiller::bytes() const { return batch_->rows * rowBytes_ + batch_->textBytes; }

std::unique_ptr<RowBatch> BatchFiller::take() {
  std::unique_ptr<RowBatch> done = std::move(batch_);
  fresh();
  return done;
}

void BatchFiller::put(const ColumnPlan& plan, BatchColumn& c, const Value& v) {
  using T = Value::Type;
  const auto row = static_cast<uint32_t>(batch_->rows);
  switch (plan.kind) {
    case RKind::Integer:
      c.ints.push_back(v.type == T::Int32 ? v.i32 : 0);
      c.missing.push_back(v.type == T::Int32 ? 0 : 1);
      return;
    case RKind::Double: {
      double d = kNone;
      if (v.type == T::Float8)
        d = v.f64;
      else if (v.type == T::Float4)
        d = floatValue(v.f32);
      else if (v.type == T::Int32)
        d = v.i32;
      c.reals.push_back(d);
      return;
    }
    case RKind::Text: {
      // A null adds no text but still an end: "ab", null, "c" give ends 0, 2, 2, 3 and missing 0,
      // 1, 0. Without the flag, a null and an empty text would look the same.
      const size_t before = c.text.size();
      if (v.type == T::String) codePage_.append(v.text, c.text);
      batch_->textBytes += c.text.size() - before;
      c.missing.push_back(v.type == T::String ? 0 : 1);
      c.ends.push_back(static_cast<uint32_t>(c.text.size()));
      return;
    }
    case RKind::Factor: {
      if (v.type != T::String) {
        c.ints.push_back(-1);
        return;
      }
      // Matched by the converted text, as the levels are.
      scratch_.clear();
      codePage_.append(v.text, scratch_);
      if (auto known = plan.codeOf.find(scratch_); known != plan.codeOf.end()) {
        c.ints.push_back(known->second);
        return;
      }
      // Codes for unlisted texts run on from the plan's: with 3 levels the first new text gets 3,
      // the next 4, and a repeat finds its old code. They hold within this batch, so another batch
      // may give 3 to a different text.
      const auto next = static_cast<int32_t>(plan.levels.size() + c.extras.size());
      auto [it, added] = c.extraCode.try_emplace(scratch_, next);
      if (added) c.extras.push_back(scratch_);
      c.ints.push_back(it->second);
      return;
    }
    case RKind::Date:
      // A date that names no calendar day is counted, and becomes NA.
      if (v.type == T::String && !v.date.valid()) batch_->invalidDateRows.push_back(row);
      c.reals.push_back(v.type == T::String && v.date.valid()
                            ? static_cast<double>(daysSinceEpoch(v.date))
                            : kNone);
      return;
    case RKind::Time:
      if (v.type == T::String && v.seconds < 0) batch_->invalidTimeRows.push_back(row);
      // Zero seconds is midnight and a valid time; a text with negative seconds is listed above
      // and stored as NaN. A null becomes NaN too, but is not listed.
      c.reals.push_back(v.type == T::String && v.seconds >= 0 ? v.seconds : kNone);
      return;
    case RKind::Empty: return;
  }
}

}  // namespace zuved::r
