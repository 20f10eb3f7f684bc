// Batches of values copied into R vectors. Every call that may raise an R
// error runs under cpp11::unwind_protect, so that the error crosses the
// host library's reading threads as a C++ exception, which ends the read
// and joins them, and is raised in R once they are gone.
#include "r_columns.h"

#include <cpp11/protect.hpp>

#include <algorithm>
#include <cmath>

namespace zuved::r {
namespace {

SEXPTYPE typeOf(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::Choice: return INTSXP;
    case ColumnKind::Float:
    case ColumnKind::Date:
    case ColumnKind::Time: return REALSXP;
    case ColumnKind::Text: return STRSXP;
    case ColumnKind::Empty: return LGLSXP;
  }
  return LGLSXP;
}

}  // namespace

RColumns::RColumns(const std::vector<ColumnPlan>& plan, const CodePage& codePage, uint64_t skip,
                   uint64_t expected)
    : plan_(plan), codePage_(codePage), skip_(skip) {
  std::vector<size_t> shown;
  for (const ColumnPlan& c : plan_) shown.push_back(c.source);
  unmapped_ = UnmappedBytes(codePage_, shown);
  extras_.resize(plan_.size());
  extraCode_.resize(plan_.size());
  columns_ = cpp11::safe[Rf_allocVector](VECSXP, static_cast<R_xlen_t>(plan_.size()));
  // The list must live across many calls, so it does not rest on the protect stack; the destructor
  // releases it. The column vectors are kept alive by being its elements.
  R_PreserveObject(columns_);
  // Room for at least one row gives each column a vector of its type even when no record comes;
  // finish() then cuts it to length 0.
  makeRoom(std::max<uint64_t>(expected, 1));
}

RColumns::~RColumns() { R_ReleaseObject(columns_); }

void RColumns::makeRoom(uint64_t rows) {
  if (rows <= capacity_) return;
  // Doubling keeps the number of copies low: from 1,024, a need of 1,500 gives 2,048, and a need
  // of 5,000 gives 5,000. Growing makes new vectors, so data pointers taken before are stale.
  const uint64_t room = std::max(rows, capacity_ * 2);
  cpp11::unwind_protect([&] {
    for (size_t k = 0; k < plan_.size(); ++k) {
      SEXP old = VECTOR_ELT(columns_, static_cast<R_xlen_t>(k));
      SEXP grown = old == R_NilValue
                       ? Rf_allocVector(typeOf(plan_[k].kind), static_cast<R_xlen_t>(room))
                       : Rf_xlengthgets(old, static_cast<R_xlen_t>(room));
      SET_VECTOR_ELT(columns_, static_cast<R_xlen_t>(k), grown);
    }
  });
  // Set after all columns have grown: if an allocation fails midway, capacity_ still holds a size
  // that each vector has.
  capacity_ = room;
}

std::unique_ptr<BatchBuilder> RColumns::makeBuilder() {
  return std::make_unique<ColumnBatchBuilder>(plan_, codePage_);
}

void RColumns::consume(RowBatch& rows, size_t n, const BatchPlace& place) {
  // The cast relies on makeBuilder() handing out the builders of these batches. The first n rows
  // count; rows of the batch from n on are ignored.
  auto& batch = static_cast<ColumnBatch&>(rows);
  seen_ = place.firstIndex + n;
  if (batch.unmapped && n > 0)
    unmapped_.add(*batch.unmapped, batch.unmappedUpTo[n - 1], place.firstIndex);
  // The rows of the batch that come before the first one kept.
  const size_t from = place.firstIndex >= skip_
                          ? 0
                          : static_cast<size_t>(std::min<uint64_t>(n, skip_ - place.firstIndex));
  // With skip_ at 100, 10 records starting at 96 give from = 4; 10 starting at 50 give from = 10
  // and end here, as does n = 0.
  if (from == n) return;
  // The lists hold row numbers within the batch, so rows skipped or past n are left out of the
  // totals.
  auto counted = [&](const std::vector<uint32_t>& at) {
    return static_cast<uint64_t>(
        std::count_if(at.begin(), at.end(), [&](uint32_t r) { return r >= from && r < n; }));
  };
  invalidDates_ += counted(batch.invalidRows);
  invalidTimes_ += counted(batch.invalidTimeRows);
  // Must come before the INTEGER and REAL pointers are taken, as it may replace the vectors.
  makeRoom(rows_ + (n - from));
  const auto at = static_cast<R_xlen_t>(rows_);
  for (size_t k = 0; k < plan_.size(); ++k) {
    const ColumnData& c = batch.columns[k];
    SEXP to = VECTOR_ELT(columns_, static_cast<R_xlen_t>(k));
    switch (plan_[k].kind) {
      case ColumnKind::Integer: {
        int* out = INTEGER(to) + at;
        for (size_t r = from; r < n; ++r) *out++ = c.missing[r] ? NA_INTEGER : c.ints[r];
        break;
      }
      case ColumnKind::Float: {
        double* out = REAL(to) + at;
        for (size_t r = from; r < n; ++r) *out++ = c.floats[r];  // NaN only when stored so
        break;
      }
      case ColumnKind::Date: {
        // Days since 1970-01-01; a date that is none is NA.
        double* out = REAL(to) + at;
        for (size_t r = from; r < n; ++r)
          *out++ = c.dates[r] == kNoDate ? NA_REAL : static_cast<double>(c.dates[r]);
        break;
      }
      case ColumnKind::Time: {
        // Seconds of the day; a time that is none is NA.
        double* out = REAL(to) + at;
        for (size_t r = from; r < n; ++r)
          *out++ = c.ints[r] == kNoValue ? NA_REAL : static_cast<double>(c.ints[r]);
        break;
      }
      case ColumnKind::Choice: {
        // The batch's own extras become the column's.
        const auto known = static_cast<int32_t>(plan_[k].categories.size());
        remap_.clear();
        // Each batch numbers its unlisted texts for itself. With 3 categories, extras x, y here
        // and y already in extras_, x gets 4 and y keeps 3, so remap_ is 4, 3. The batch's code 3
        // then becomes 4 and, as R counts from 1, is written as 5.
        for (const std::string& text : c.extras) {
          auto [it, added] =
              extraCode_[k].try_emplace(text, known + static_cast<int32_t>(extras_[k].size()));
          if (added) extras_[k].push_back(text);
          remap_.push_back(it->second);
        }
        int* out = INTEGER(to) + at;
        for (size_t r = from; r < n; ++r) {
          const int32_t code = c.ints[r];
          *out++ = code == kNoValue
                       ? NA_INTEGER
                       : 1 + (code < known ? code : remap_[static_cast<size_t>(code - known)]);
        }
        break;
      }
      case ColumnKind::Text:
        // One unwind_protect spans the whole loop, which spares its cost per string. Each new
        // string is stored before the next is made, so none needs a PROTECT.
        cpp11::unwind_protect([&] {
          for (size_t r = from; r < n; ++r) {
            SEXP value = NA_STRING;
            if (!c.missing[r])
              value = Rf_mkCharLenCE(c.text.data() + c.ends[r],
                                     static_cast<int>(c.ends[r + 1] - c.ends[r]), CE_UTF8);
            SET_STRING_ELT(to, at + static_cast<R_xlen_t>(r - from), value);
          }
        });
        break;
      case ColumnKind::Empty: {
        int* out = LOGICAL(to) + at;
        for (size_t r = from; r < n; ++r) *out++ = NA_LOGICAL;
        break;
      }
    }
  }
  rows_ += n - from;
}

SEXP RColumns::finish() {
  return cpp11::unwind_protect([&] {
    SEXP out = PROTECT(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(plan_.size())));
    for (size_t k = 0; k < plan_.size(); ++k) {
      SEXP column = VECTOR_ELT(columns_, static_cast<R_xlen_t>(k));
      // Spare room is cut by copying; a vector whose length is already exact is used as it is.
      if (static_cast<uint64_t>(Rf_xlength(column)) != rows_)
        column = Rf_xlengthgets(column, static_cast<R_xlen_t>(rows_));
      // Stored before the levels are allocated, because a shortened column is new and nothing else
      // protects it.
      SET_VECTOR_ELT(out, static_cast<R_xlen_t>(k), column);
      if (plan_[k].kind == ColumnKind::Choice) {
        const size_t count = plan_[k].categories.size() + extras_[k].size();
        SEXP levels = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(count)));
        size_t i = 0;
        // Categories first, then extras in the order met: the same order in which consume()
        // numbered them, so that code i + 1 finds its text at index i.
        const std::vector<std::string>* lists[] = {&plan_[k].categories, &extras_[k]};
        for (const std::vector<std::string>* list : lists)
          for (const std::string& text : *list)
            SET_STRING_ELT(levels, static_cast<R_xlen_t>(i++),
                           Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_UTF8));
        Rf_setAttrib(column, R_LevelsSymbol, levels);
        UNPROTECT(1);
      }
    }
    UNPROTECT(1);
    return out;
  });
}

}  // namespace zuved::r
