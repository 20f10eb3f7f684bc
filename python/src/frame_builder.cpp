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

template <typename T>
void appendFirst(std::vector<T>& to, const std::vector<T>& from, size_t n) {
  // The cast gives the iterator the signed offset it expects. Nothing here checks `n`, so `from`
  // must hold at least `n` entries, or the range runs past its end.
  to.insert(to.end(), from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
}

using ColumnBatch = zuved::ColumnBatch;
using BatchFiller = zuved::ColumnBatchBuilder;

}  // namespace

// `codePage` is kept by reference and must outlive the frame, whereas the plan is moved in and
// owned.
FrameBuilder::FrameBuilder(std::vector<ColumnPlan> plan, const zuved::CodePage& codePage)
    : plan_(std::move(plan)), codePage_(codePage) {
  columns_.resize(plan_.size());
  for (size_t k = 0; k < plan_.size(); ++k) {
    columns_[k].kind = plan_[k].kind;
    // A text column has one more end than it has rows: row r spans `ends[r]` to `ends[r + 1]`, so
    // the leading 0 must stand before the first row comes.
    if (plan_[k].kind == FrameKind::Text) columns_[k].ends.push_back(0);
  }
}

void FrameBuilder::reserve(uint64_t rows) { zuved::reserveColumns(columns_, rows); }

std::unique_ptr<zuved::BatchBuilder> FrameBuilder::makeBuilder() {
  return std::make_unique<BatchFiller>(plan_, codePage_);
}

// Takes the first `n` rows of a batch, which may hold more. Batches must arrive in table order,
// since each is appended behind the last, and must come from `makeBuilder`, whose plan pairs
// column k here with column k there.
void FrameBuilder::consume(zuved::RowBatch& rows, size_t n, const zuved::BatchPlace&) {
  auto& counted = static_cast<ColumnBatch&>(rows);
  // `unmappedUpTo` is a running count by row, so its entry n - 1 covers just the rows taken.
  // `rows_` still counts only the rows ahead of this batch, so this has to run before it is raised
  // below.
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
        // Ends are moved behind the text already held, and `from.ends[0]` is skipped because the
        // last end here serves as that start. With 10 bytes held, batch ends 0, 3, 5 add 13 and
        // 15.
        for (size_t r = 1; r <= n; ++r) to.ends.push_back(from.ends[r] + shift);
        appendFirst(to.missing, from.missing, n);
        break;
      }
      case FrameKind::Choice: {
        const auto known = static_cast<int32_t>(plan_[k].categories.size());
        for (size_t r = 0; r < n; ++r) {
          int32_t code = from.ints[r];
          // Codes from `known` up index the batch's own `extras`, so the same number can mean
          // different texts in two batches. With 3 categories, code 4 is `from.extras[1]`; if the
          // frame holds two other extras, that text becomes code 5. Lower codes are copied as they
          // are.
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
  // The batch lists invalid rows by their index within it, so those at `n` or beyond belong to
  // rows not taken and are left out.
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
  // With a limit of 1500, the first 1024 rows go to the frame here and the other 476 wait for the
  // closing `finish()`.
  if (++pending_ == kBatchRows) finish();
  return !limit_ || rows_ < *limit_;
}

void SequentialFill::finish() {
  // Makes a repeated call harmless, as when the last row had just filled a batch.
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
  // Choice codes stay numbered by this part's own `extras`; they are not recoded as `consume`
  // does.
  part.columns = std::move(batch.columns);
  part.rows = batch.rows;
  part.invalid = batch.invalidRows.size();
  part.invalidTimes = batch.invalidTimeRows.size();
  if (batch.unmapped) {
    part.unmapped.emplace(std::move(*batch.unmapped));
    // The last running count is the total for the whole part, as no row is cut off here.
    part.unmappedCount = batch.unmappedUpTo.empty() ? 0 : batch.unmappedUpTo.back();
  }
  return part;
}

}  // namespace zuved::python
