// Builds delivered records into per-column batches and joins the batches into the frame's columns.
#include "frame_builder.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "database_format.h"
#include "delivered_date_time.h"
#include "table_columns.h"

namespace zuved::python {
namespace {

namespace fmt = zuved::format;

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

int digitsAt(const char* text, size_t at, size_t count) {
  int n = 0;
  for (size_t i = 0; i < count; ++i) n = n * 10 + (text[at + i] - '0');
  return n;
}

// "hh:mm:ss" as seconds of the day, or kNotATime.
int32_t secondsOfDay(std::string_view t) {
  const std::optional<fmt::DeliveredTime> time = fmt::parseDeliveredTime(t);
  if (!time) return kNotATime;
  const int h = time->hours, m = time->minutes, s = time->seconds;
  if (h > 23 || m > 59 || s > 59) return kNotATime;
  return h * 3600 + m * 60 + s;
}

ColumnRole roleOf(const zuved::Column& column, const cli::check::FieldFacts* field, bool isoDates) {
  switch (column.kind) {
    case zuved::ValueKind::Int32: return ColumnRole::Integer;
    case zuved::ValueKind::Float4:
    case zuved::ValueKind::Float8: return ColumnRole::Float;
    case zuved::ValueKind::Other: return ColumnRole::Empty;
    case zuved::ValueKind::String: break;
  }
  if (field == nullptr) return ColumnRole::Text;
  switch (field->record.type) {
    case fmt::kTypeChoice: return ColumnRole::Choice;
    case fmt::kTypeDate: return isoDates ? ColumnRole::Date : ColumnRole::Text;
    case fmt::kTypeTime: return ColumnRole::Time;
    default: return ColumnRole::Text;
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
  std::vector<uint32_t> invalidRows;  // per date or time that is not one, its row
};

class BatchFiller final : public zuved::BatchBuilder {
 public:
  BatchFiller(const std::vector<ColumnPlan>& plan, const cli::CodePage& codePage,
              cli::IsoDateRule dateRule)
      : plan_(plan), codePage_(codePage), dateRule_(dateRule) {
    for (const ColumnPlan& c : plan_) {
      switch (c.role) {
        case ColumnRole::Integer: rowBytes_ += sizeof(int32_t) + 1; break;
        case ColumnRole::Text: rowBytes_ += sizeof(uint64_t) + 1; break;
        case ColumnRole::Float:
        case ColumnRole::Date: rowBytes_ += 8; break;
        case ColumnRole::Choice:
        case ColumnRole::Time: rowBytes_ += sizeof(int32_t); break;
        case ColumnRole::Empty: rowBytes_ += 1; break;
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
    ++batch_->rows;
  }

  size_t bytes() const override { return batch_->rows * rowBytes_ + batch_->textBytes; }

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
      batch_->columns[k].role = plan_[k].role;
      if (plan_[k].role == ColumnRole::Text) batch_->columns[k].ends.push_back(0);
    }
  }

  void invalid() { batch_->invalidRows.push_back(static_cast<uint32_t>(batch_->rows)); }

  void put(const ColumnPlan& plan, ColumnData& c, const zuved::Value& v) {
    using T = zuved::Value::Type;
    switch (c.role) {
      case ColumnRole::Integer:
        c.ints.push_back(v.type == T::Int32 ? v.i32 : 0);
        c.missing.push_back(v.type == T::Int32 ? 0 : 1);
        return;
      case ColumnRole::Float: {
        double d = std::numeric_limits<double>::quiet_NaN();
        if (v.type == T::Float8)
          d = v.f64;
        else if (v.type == T::Float4)
          d = static_cast<double>(v.f32);
        else if (v.type == T::Int32)
          d = v.i32;
        c.floats.push_back(d);
        return;
      }
      case ColumnRole::Text: {
        const size_t before = c.text.size();
        if (v.type == T::String) codePage_.append(v.text, c.text);
        batch_->textBytes += c.text.size() - before;
        c.missing.push_back(v.type == T::String ? 0 : 1);
        c.ends.push_back(c.text.size());
        return;
      }
      case ColumnRole::Choice: {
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
      case ColumnRole::Date: {
        char iso[cli::kIsoDateLength];
        if (v.type != T::String) {
          c.dates.push_back(kNoDate);
        } else if (cli::toIsoDate(v.text, dateRule_, iso)) {
          c.dates.push_back(
              daysFromCivil(digitsAt(iso, 0, 4), digitsAt(iso, 5, 2), digitsAt(iso, 8, 2)));
        } else {
          c.dates.push_back(kNoDate);
          invalid();
        }
        return;
      }
      case ColumnRole::Time: {
        int32_t s = v.type == T::String ? secondsOfDay(v.text) : kNoValue;
        if (s == kNotATime) {
          invalid();
          s = kNoValue;
        }
        c.ints.push_back(s);
        return;
      }
      case ColumnRole::Empty: c.missing.push_back(1); return;
    }
  }

  const std::vector<ColumnPlan>& plan_;
  const cli::CodePage& codePage_;
  cli::IsoDateRule dateRule_;
  size_t rowBytes_ = 0;
  std::unique_ptr<ColumnBatch> batch_;
  std::string scratch_;
};

}  // namespace

const char* roleName(ColumnRole role) noexcept {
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

std::vector<ColumnPlan> planColumns(const std::vector<zuved::Column>& columns,
                                    const std::vector<cli::check::FieldFacts>& fields,
                                    const cli::CodePage& codePage, bool isoDates) {
  std::vector<std::string> names = cli::outputNames(columns, codePage);
  // The field records stand for the columns only when there is one per column.
  const bool described = fields.size() == columns.size();
  std::vector<ColumnPlan> plan(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const cli::check::FieldFacts* field = described ? &fields[i] : nullptr;
    ColumnPlan& p = plan[i];
    p.source = i;
    p.name = std::move(names[i]);
    p.role = roleOf(columns[i], field, isoDates);
    if (p.role != ColumnRole::Choice) continue;
    for (const std::string& stored : field->choices) {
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
  std::vector<ColumnPlan> chosen;
  for (const std::string& name : wanted) {
    const ColumnPlan* found = nullptr;
    for (const ColumnPlan& c : all)
      if (found == nullptr && c.name == name) found = &c;
    for (const ColumnPlan& c : all)
      if (found == nullptr && sameIgnoringAsciiCase(c.name, name)) found = &c;
    if (found == nullptr) throw std::invalid_argument("no column named \"" + name + "\"");
    chosen.push_back(*found);
  }
  return chosen;
}

FrameBuilder::FrameBuilder(std::vector<ColumnPlan> plan, const cli::CodePage& codePage,
                           cli::IsoDateRule dateRule)
    : plan_(std::move(plan)), codePage_(codePage), dateRule_(dateRule) {
  columns_.resize(plan_.size());
  for (size_t k = 0; k < plan_.size(); ++k) {
    columns_[k].role = plan_[k].role;
    if (plan_[k].role == ColumnRole::Text) columns_[k].ends.push_back(0);
  }
}

void FrameBuilder::reserve(uint64_t rows) {
  const auto n =
      static_cast<size_t>(std::min<uint64_t>(rows, std::numeric_limits<uint32_t>::max()));
  for (ColumnData& c : columns_) {
    switch (c.role) {
      case ColumnRole::Integer:
        c.ints.reserve(n);
        c.missing.reserve(n);
        break;
      case ColumnRole::Float: c.floats.reserve(n); break;
      case ColumnRole::Text:
        c.missing.reserve(n);
        c.ends.reserve(n + 1);
        break;
      case ColumnRole::Choice:
      case ColumnRole::Time: c.ints.reserve(n); break;
      case ColumnRole::Date: c.dates.reserve(n); break;
      case ColumnRole::Empty: c.missing.reserve(n); break;
    }
  }
}

std::unique_ptr<zuved::BatchBuilder> FrameBuilder::makeBuilder() {
  return std::make_unique<BatchFiller>(plan_, codePage_, dateRule_);
}

void FrameBuilder::consume(zuved::RowBatch& rows, size_t n, const zuved::BatchPlace&) {
  auto& batch = static_cast<ColumnBatch&>(rows);
  for (size_t k = 0; k < columns_.size(); ++k) {
    ColumnData& to = columns_[k];
    ColumnData& from = batch.columns[k];
    switch (to.role) {
      case ColumnRole::Integer:
        appendFirst(to.ints, from.ints, n);
        appendFirst(to.missing, from.missing, n);
        break;
      case ColumnRole::Float: appendFirst(to.floats, from.floats, n); break;
      case ColumnRole::Text: {
        const uint64_t shift = to.text.size();
        to.text.append(from.text, 0, from.ends[n]);
        for (size_t r = 1; r <= n; ++r) to.ends.push_back(from.ends[r] + shift);
        appendFirst(to.missing, from.missing, n);
        break;
      }
      case ColumnRole::Choice: {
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
      case ColumnRole::Date: appendFirst(to.dates, from.dates, n); break;
      case ColumnRole::Time: appendFirst(to.ints, from.ints, n); break;
      case ColumnRole::Empty: appendFirst(to.missing, from.missing, n); break;
    }
  }
  invalid_ += static_cast<uint64_t>(std::count_if(
      batch.invalidRows.begin(), batch.invalidRows.end(), [n](uint32_t r) { return r < n; }));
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

}  // namespace zuved::python
