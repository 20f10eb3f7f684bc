// A range of a table read through the host library's range reader, each
// range it cuts into columns of its own, and the parts kept in table order.
#include "frame_parts.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace zuved::python {
namespace {

// A range's rows as one part, built on its reading thread, its texts
// shared there too.
struct PartBatch final : zuved::RowBatch {
  FramePart part;
};

class PartBuilder final : public zuved::BatchBuilder {
 public:
  // `rows`: a range's record slots, room for which each part is given, so
  // that its columns never move as they grow.
  PartBuilder(const std::vector<ColumnPlan>& plan, const zuved::CodePage& codePage, uint64_t rows)
      : filler_(plan, codePage, rows), rows_(rows) {}
  void add(const zuved::Row& row) override { filler_.add(row); }
  size_t bytes() const override { return 0; }  // a whole range is one part
  std::unique_ptr<zuved::RowBatch> take() override {
    auto batch = std::make_unique<PartBatch>();
    batch->part = filler_.take();
    shareTexts(batch->part);
    filler_.reserve(rows_);
    return batch;
  }

 private:
  PartFiller filler_;
  uint64_t rows_;
};

// Keeps every part, in table order.
class PartsKeeper final : public zuved::BatchConsumer {
 public:
  PartsKeeper(const std::vector<ColumnPlan>& plan, const zuved::CodePage& codePage,
              uint64_t rangeRows)
      : plan_(plan), codePage_(codePage), rangeRows_(rangeRows) {}
  std::unique_ptr<zuved::BatchBuilder> makeBuilder() override {
    return std::make_unique<PartBuilder>(plan_, codePage_, rangeRows_);
  }
  void consume(zuved::RowBatch& batch, size_t rows, const zuved::BatchPlace&) override {
    FramePart& part = static_cast<PartBatch&>(batch).part;
    // A read into parts has no limit: every row of a part is taken.
    if (rows != part.rows) throw std::logic_error("a part was cut short");
    parts.push_back(std::move(part));
  }
  std::vector<FramePart> parts;

 private:
  const std::vector<ColumnPlan>& plan_;
  const zuved::CodePage& codePage_;
  uint64_t rangeRows_;
};

// 64 bits of a short text, eight bytes at a time.
uint64_t hashText(std::string_view text) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ text.size();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = (h ^ word) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, text.data() + i, text.size() - i);
  h = (h ^ tail) * 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 29);
}

// Per row of a text column, the first row that holds the same text. The
// table of texts met stops growing at kMostTexts; sharing is given up at
// a look back (every kLookEvery texts) that finds fewer hits than misses,
// as for a column of numbers that rarely repeat.
std::vector<uint32_t> shareColumn(const ColumnData& c) {
  constexpr size_t kMostTexts = 1 << 16;
  constexpr uint64_t kLookEvery = 4096;
  const size_t n = c.missing.size();
  std::vector<uint32_t> first(n);
  for (size_t i = 0; i < n; ++i) first[i] = static_cast<uint32_t>(i);
  size_t slots = 64;
  while (slots < 2 * std::min(n, kMostTexts)) slots *= 2;
  std::vector<uint32_t> table(slots, UINT32_MAX);  // rows, by their text's hash
  const std::string_view all(c.text);
  auto textOf = [&](size_t row) { return all.substr(c.ends[row], c.ends[row + 1] - c.ends[row]); };
  size_t held = 0;
  uint64_t hits = 0, misses = 0;
  for (size_t i = 0; i < n; ++i) {
    if (c.missing[i]) continue;
    if ((hits + misses) % kLookEvery == kLookEvery - 1 && hits < misses) break;
    const std::string_view text = textOf(i);
    size_t at = hashText(text) & (slots - 1);
    while (table[at] != UINT32_MAX && textOf(table[at]) != text) at = (at + 1) & (slots - 1);
    if (table[at] != UINT32_MAX) {
      ++hits;
      first[i] = table[at];
    } else {
      ++misses;
      if (held < kMostTexts) {
        table[at] = static_cast<uint32_t>(i);
        ++held;
      }
    }
  }
  return first;
}

}  // namespace

void shareTexts(FramePart& part) {
  part.sharing.assign(part.columns.size(), {});
  for (size_t k = 0; k < part.columns.size(); ++k)
    if (part.columns[k].kind == FrameKind::Text) part.sharing[k] = shareColumn(part.columns[k]);
}

PartsRead readParts(const std::function<zuved::Document()>& open,
                    const zuved::ParallelReadOptions& options, const std::vector<ColumnPlan>& plan,
                    const zuved::CodePage& codePage, uint32_t recordLength, uint64_t dataSize) {
  zuved::ParallelReadOptions whole = options;
  whole.wholeRanges = true;
  whole.limit.reset();
  const uint32_t rangeBytes = zuved::plannedRangeBytes(recordLength, dataSize, whole);
  PartsKeeper keeper(plan, codePage, recordLength > 0 ? rangeBytes / recordLength : 0);
  PartsRead out;
  out.result = zuved::readInParallel(open, keeper, whole);
  out.parts = std::move(keeper.parts);
  for (const FramePart& p : out.parts) out.rows += p.rows;
  // Stopped only where the range's end was reached.
  out.endedTable = out.result.end != zuved::ReadResult::End::Stopped;
  return out;
}

}  // namespace zuved::python
