// Builds delivered records into per-column batches and joins the batches into the frame's columns.
#include "frame_builder.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "zuved/column_names.h"
#include "zuved/dates.h"
#include "zuved/number_value.h"

namespace zuved::python {
namespace {

FrameKind kindOf(zuved::ColumnRole role, bool isoDates) {
  switch (role) {
    case zuved::ColumnRole::Integer: return FrameKind::Integer;
    case zuved::ColumnRole::Float: return FrameKind::Float;
    case zuved::ColumnRole::Choice: return FrameKind::Choice;
    case zuved::ColumnRole::Date: return isoDates ? FrameKind::Date : FrameKind::Text;
    case zuved::ColumnRole::Time: return isoDates ? FrameKind::Time : FrameKind::Text;
    case zuved::ColumnRole::Empty: return FrameKind::Empty;
    case zuved::ColumnRole::Text:
    case zuved::ColumnRole::Digits: break;
  }
  return FrameKind::Text;
}

// Room for `rows` more rows in each column.
void reserveColumns(std::vector<ColumnData>& columns, uint64_t rows) {
  const auto n =
      static_cast<size_t>(std::min<uint64_t>(rows, std::numeric_limits<uint32_t>::max()));
  for (ColumnData& c : columns) {
    switch (c.kind) {
      case FrameKind::Integer:
        c.ints.reserve(n);
        c.missing.reserve(n);
        break;
      case FrameKind::Float: c.floats.reserve(n); break;
      case FrameKind::Text:
        c.missing.reserve(n);
        c.ends.reserve(n + 1);
        break;
      case FrameKind::Choice:
      case FrameKind::Time: c.ints.reserve(n); break;
      case FrameKind::Date: c.dates.reserve(n); break;
      case FrameKind::Empty: c.missing.reserve(n); break;
    }
  }
}

template <typename T>
void appendFirst(std::vector<T>& to, const std::vector<T>& from, size_t n) {
  to.insert(to.end(), from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
}

// The rows of one batch, column by column; a choice code past the plan's
// categories stands for one of the batch's own extras.
struct ColumnBatch final : zuved::RowBatch {
  std::vector<ColumnData> columns;
  size_t rows = 0;
  size_t textBytes = 0;
  std::vector<uint32_t> invalidRows;      // per date that is no calendar date, its row
  std::vector<uint32_t> invalidTimeRows;  // per time that is no time of the day, its row
  // Bytes without a character in the code page, by row within the batch,
  // and per row the count up to and with it.
  std::optional<zuved::UnmappedBytes> unmapped;
  std::vector<uint64_t> unmappedUpTo;
};

class BatchFiller final : public zuved::BatchBuilder {
 public:
  BatchFiller(const std::vector<ColumnPlan>& plan, const zuved::CodePage& codePage)
      : plan_(plan), codePage_(codePage) {
    for (const ColumnPlan& c : plan_) {
      switch (c.kind) {
        case FrameKind::Integer: rowBytes_ += sizeof(int32_t) + 1; break;
        case FrameKind::Text: rowBytes_ += sizeof(uint64_t) + 1; break;
        case FrameKind::Float:
        case FrameKind::Date: rowBytes_ += 8; break;
        case FrameKind::Choice:
        case FrameKind::Time: rowBytes_ += sizeof(int32_t); break;
        case FrameKind::Empty: rowBytes_ += 1; break;
      }
    }
    fresh();
  }

  void add(const zuved::Row& row) override {
    static const zuved::Value kNull{};
    for (size_t k = 0; k < plan_.size(); ++k) {
      const size_t i = plan_[k].source;
      put(plan_[k], batch_->columns[k], i < row.values.size() ? row.values[i] : kNull);
    }
    if (batch_->unmapped) {
      batch_->unmapped->countRow(row, batch_->rows);
      batch_->unmappedUpTo.push_back(batch_->unmapped->count());
    }
    ++batch_->rows;
  }

  size_t bytes() const override { return batch_->rows * rowBytes_ + batch_->textBytes; }

  // Room in the batch in hand for `rows` rows.
  void reserve(uint64_t rows) { reserveColumns(batch_->columns, rows); }

  std::unique_ptr<zuved::RowBatch> take() override {
    std::unique_ptr<zuved::RowBatch> done = std::move(batch_);
    fresh();
    return done;
  }

 private:
  void fresh() {
    batch_ = std::make_unique<ColumnBatch>();
    batch_->columns.resize(plan_.size());
    for (size_t k = 0; k < plan_.size(); ++k) {
      batch_->columns[k].kind = plan_[k].kind;
      if (plan_[k].kind == FrameKind::Text) batch_->columns[k].ends.push_back(0);
    }
    zuved::UnmappedBytes unmapped(codePage_, shownFields());
    if (unmapped.counting()) batch_->unmapped.emplace(std::move(unmapped));
  }

  std::vector<size_t> shownFields() const {
    std::vector<size_t> fields;
    for (const ColumnPlan& c : plan_) fields.push_back(c.source);
    return fields;
  }

  void invalid(std::vector<uint32_t>& rows) { rows.push_back(static_cast<uint32_t>(batch_->rows)); }

  void put(const ColumnPlan& plan, ColumnData& c, const zuved::Value& v) {
    using T = zuved::Value::Type;
    switch (c.kind) {
      case FrameKind::Integer:
        c.ints.push_back(v.type == T::Int32 ? v.i32 : 0);
        c.missing.push_back(v.type == T::Int32 ? 0 : 1);
        return;
      case FrameKind::Float: {
        double d = std::numeric_limits<double>::quiet_NaN();
        if (v.type == T::Float8)
          d = v.f64;
        else if (v.type == T::Float4)
          d = zuved::floatValue(v.f32);
        else if (v.type == T::Int32)
          d = v.i32;
        c.floats.push_back(d);
        return;
      }
      case FrameKind::Text: {
        const size_t before = c.text.size();
        if (v.type == T::String) codePage_.append(v.text, c.text);
        batch_->textBytes += c.text.size() - before;
        c.missing.push_back(v.type == T::String ? 0 : 1);
        c.ends.push_back(c.text.size());
        return;
      }
      case FrameKind::Choice: {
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
        const auto next = static_cast<int32_t>(plan.categories.size() + c.extras.size());
        auto [it, added] = c.extraCode.try_emplace(scratch_, next);
        if (added) c.extras.push_back(scratch_);
        c.ints.push_back(it->second);
        return;
      }
      case FrameKind::Date:
        // A date that names no calendar day is counted, and becomes NaT.
        if (v.type == T::String && !v.date.valid()) invalid(batch_->invalidRows);
        c.dates.push_back(v.type == T::String && v.date.valid() ? zuved::daysSinceEpoch(v.date)
                                                                : kNoDate);
        return;
      case FrameKind::Time:
        if (v.type == T::String && v.seconds < 0) invalid(batch_->invalidTimeRows);
        c.ints.push_back(v.type == T::String && v.seconds >= 0 ? v.seconds : kNoValue);
        return;
      case FrameKind::Empty: c.missing.push_back(1); return;
    }
  }

  const std::vector<ColumnPlan>& plan_;
  const zuved::CodePage& codePage_;
  size_t rowBytes_ = 0;
  std::unique_ptr<ColumnBatch> batch_;
  std::string scratch_;
};

}  // namespace

const char* frameKindName(FrameKind kind) noexcept {
  switch (kind) {
    case FrameKind::Integer: return "integer";
    case FrameKind::Float: return "float";
    case FrameKind::Text: return "text";
    case FrameKind::Choice: return "choice";
    case FrameKind::Date: return "date";
    case FrameKind::Time: return "time";
    case FrameKind::Empty: return "empty";
  }
  return "empty";
}

std::vector<ColumnPlan> planColumns(const std::vector<zuved::Column>& columns,
                                    const zuved::CodePage& codePage, bool isoDates) {
  std::vector<std::string> names = zuved::columnNames(columns, codePage);
  std::vector<ColumnPlan> plan(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    ColumnPlan& p = plan[i];
    p.source = i;
    p.name = std::move(names[i]);
    p.kind = kindOf(columns[i].role, isoDates);
    for (const std::string& stored : columns[i].choices) {
      std::string text;
      codePage.append(stored, text);
      if (p.codeOf.try_emplace(text, static_cast<int32_t>(p.categories.size())).second)
        p.categories.push_back(std::move(text));
    }
  }
  return plan;
}

std::vector<ColumnPlan> selectColumns(const std::vector<ColumnPlan>& all,
                                      const std::vector<std::string>& wanted) {
  std::vector<std::string> names;
  for (const ColumnPlan& c : all) names.push_back(c.name);
  std::vector<ColumnPlan> chosen;
  std::vector<bool> taken(all.size(), false);
  for (const std::string& name : wanted) {
    const size_t found = zuved::findColumn(names, name);
    // A column twice would be a frame with two columns of one name.
    if (taken[found]) throw std::invalid_argument("columns names \"" + names[found] + "\" twice");
    taken[found] = true;
    chosen.push_back(all[found]);
  }
  return chosen;
}

FrameBuilder::FrameBuilder(std::vector<ColumnPlan> plan, const zuved::CodePage& codePage)
    : plan_(std::move(plan)), codePage_(codePage) {
  columns_.resize(plan_.size());
  for (size_t k = 0; k < plan_.size(); ++k) {
    columns_[k].kind = plan_[k].kind;
    if (plan_[k].kind == FrameKind::Text) columns_[k].ends.push_back(0);
  }
}

void FrameBuilder::reserve(uint64_t rows) { reserveColumns(columns_, rows); }

std::unique_ptr<zuved::BatchBuilder> FrameBuilder::makeBuilder() {
  return std::make_unique<BatchFiller>(plan_, codePage_);
}

void FrameBuilder::consume(zuved::RowBatch& rows, size_t n, const zuved::BatchPlace&) {
  auto& counted = static_cast<ColumnBatch&>(rows);
  if (counted.unmapped && n > 0)
    unmapped_.add(*counted.unmapped, counted.unmappedUpTo[n - 1], rows_);
  auto& batch = static_cast<ColumnBatch&>(rows);
  for (size_t k = 0; k < columns_.size(); ++k) {
    ColumnData& to = columns_[k];
    ColumnData& from = batch.columns[k];
    switch (to.kind) {
      case FrameKind::Integer:
        appendFirst(to.ints, from.ints, n);
        appendFirst(to.missing, from.missing, n);
        break;
      case FrameKind::Float: appendFirst(to.floats, from.floats, n); break;
      case FrameKind::Text: {
        const uint64_t shift = to.text.size();
        to.text.append(from.text, 0, from.ends[n]);
        for (size_t r = 1; r <= n; ++r) to.ends.push_back(from.ends[r] + shift);
        appendFirst(to.missing, from.missing, n);
        break;
      }
      case FrameKind::Choice: {
        const auto known = static_cast<int32_t>(plan_[k].categories.size());
        for (size_t r = 0; r < n; ++r) {
          int32_t code = from.ints[r];
          if (code >= known) {
            const std::string& text = from.extras[static_cast<size_t>(code - known)];
            auto [it, added] =
                to.extraCode.try_emplace(text, known + static_cast<int32_t>(to.extras.size()));
            if (added) to.extras.push_back(text);
            code = it->second;
          }
          to.ints.push_back(code);
        }
        break;
      }
      case FrameKind::Date: appendFirst(to.dates, from.dates, n); break;
      case FrameKind::Time: appendFirst(to.ints, from.ints, n); break;
      case FrameKind::Empty: appendFirst(to.missing, from.missing, n); break;
    }
  }
  auto before = [n](const std::vector<uint32_t>& rows) {
    return static_cast<uint64_t>(
        std::count_if(rows.begin(), rows.end(), [n](uint32_t r) { return r < n; }));
  };
  invalid_ += before(batch.invalidRows);
  invalidTimes_ += before(batch.invalidTimeRows);
  rows_ += n;
}

SequentialFill::SequentialFill(FrameBuilder& frame, std::optional<uint64_t> limit)
    : frame_(frame), builder_(frame.makeBuilder()), limit_(limit) {}

bool SequentialFill::row(const zuved::Row& row) {
  constexpr size_t kBatchRows = 1024;
  builder_->add(row);
  ++rows_;
  if (++pending_ == kBatchRows) finish();
  return !limit_ || rows_ < *limit_;
}

void SequentialFill::finish() {
  if (pending_ == 0) return;
  std::unique_ptr<zuved::RowBatch> batch = builder_->take();
  frame_.consume(*batch, pending_, zuved::BatchPlace{frame_.rows(), 0});
  pending_ = 0;
}

PartFiller::PartFiller(const std::vector<ColumnPlan>& plan, const zuved::CodePage& codePage,
                       uint64_t rows)
    : filler_(std::make_unique<BatchFiller>(plan, codePage)) {
  static_cast<BatchFiller&>(*filler_).reserve(rows);
}

PartFiller::~PartFiller() = default;

void PartFiller::add(const zuved::Row& row) { filler_->add(row); }

void PartFiller::reserve(uint64_t rows) { static_cast<BatchFiller&>(*filler_).reserve(rows); }

FramePart PartFiller::take() {
  std::unique_ptr<zuved::RowBatch> taken = filler_->take();
  auto& batch = static_cast<ColumnBatch&>(*taken);
  FramePart part;
  part.columns = std::move(batch.columns);
  part.rows = batch.rows;
  part.invalid = batch.invalidRows.size();
  part.invalidTimes = batch.invalidTimeRows.size();
  if (batch.unmapped) {
    part.unmapped.emplace(std::move(*batch.unmapped));
    part.unmappedCount = batch.unmappedUpTo.empty() ? 0 : batch.unmappedUpTo.back();
  }
  return part;
}

}  // namespace zuved::python
