// Rows formatted on the reading threads into byte batches, which the
// writer appends in order. A row that a formatter cannot write (an error
// that names the row's place in the table), and every row of a format that
// writes a file of its own, travels as a copy and goes through the writer
// itself, so that the output and the errors are those of a sequential read.
#include "parallel_export.h"

#include <string>
#include <utility>
#include <vector>

namespace zuved::writers {

using output::OutputBuffer;
using table::IsoDateRewriter;
using table::Table;

namespace {

// Collects a batch's bytes in the batch's own string, which keeps its
// room from one use of the batch to the next.
class BatchOutput final : public OutputBuffer {
 public:
  // A small buffer of its own, for every reading thread has one.
  BatchOutput() : OutputBuffer(16 * 1024) {}
  // Bytes go into `text` from now on.
  void attach(std::string& text) noexcept { text_ = &text; }
  size_t size() const noexcept { return text_->size() + buffered(); }
  // Drops what was written after the first `size` bytes.
  void truncate(size_t size) {
    flush();
    text_->resize(size);
  }

 protected:
  void drain(const char* bytes, size_t size) override { text_->append(bytes, size); }

 private:
  std::string* text_ = nullptr;
};

struct FormattedBatch final : zuved::RowBatch {
  explicit FormattedBatch(RowCounts counts) : counts(std::move(counts)) {}

  std::string bytes;
  std::vector<uint32_t> rowEnds;   // per row, the end of its bytes
  std::vector<uint32_t> copiedAt;  // rows that travel as copies, ascending
  zuved::OwnedRows copies;
  // What the row steps counted over the batch, with its rows numbered
  // within it, and per row the counts up to and with it.
  RowCounts counts;
  std::vector<RowCounts::Mark> countedUpTo;

  // Empty again, with the room of every buffer kept (the counts are
  // handed over whole).
  void clear() noexcept {
    bytes.clear();
    rowEnds.clear();
    copiedAt.clear();
    copies.clear();
    countedUpTo.clear();
  }
};

class FormattingBuilder final : public zuved::BatchBuilder {
 public:
  FormattingBuilder(const Writer& writer, const ExportRow& steps)
      : formatter_(writer.rowFormatter(out_)), steps_(steps.apart()) {
    counts_ = formatter_ ? formatter_->valueCounts() : nullptr;
    if (counts_ != nullptr) counts_->keepRecent();
    marked_ = steps_.counting() || counts_ != nullptr;
  }

  void add(const zuved::Row& delivered) override {
    if (!batch_) newBatch();
    const zuved::Row& row = steps_.prepare(delivered, batch_->rowEnds.size());
    const size_t start = out_.size();
    bool formatted = false;
    if (formatter_) {
      try {
        formatter_->row(row);
        formatted = true;
      } catch (...) {
        // The writer meets the row again in its place and reports it.
        out_.truncate(start);
      }
    }
    if (counts_ != nullptr) steps_.formatted(*counts_, formatted);
    if (!formatted) {
      batch_->copiedAt.push_back(static_cast<uint32_t>(batch_->rowEnds.size()));
      batch_->copies.add(row);
    }
    batch_->rowEnds.push_back(static_cast<uint32_t>(out_.size()));
    if (marked_) batch_->countedUpTo.push_back(steps_.counts().mark());
  }

  size_t bytes() const override { return batch_ ? out_.size() + batch_->copies.bytes() : 0; }

  std::unique_ptr<zuved::RowBatch> take() override {
    if (!batch_) newBatch();
    out_.flush();
    steps_.handOver(batch_->counts);
    return std::move(batch_);
  }

  void recycle(std::unique_ptr<zuved::RowBatch> spent) override {
    spare_.emplace_back(static_cast<FormattedBatch*>(spent.release()));
  }

 private:
  void newBatch() {
    if (spare_.empty()) {
      batch_ = std::make_unique<FormattedBatch>(steps_.counts());
    } else {
      batch_ = std::move(spare_.back());
      spare_.pop_back();
      batch_->clear();
    }
    out_.attach(batch_->bytes);
  }

  BatchOutput out_;
  std::unique_ptr<Writer> formatter_;
  ValueCounts* counts_ = nullptr;                       // the formatter's, when it counts values
  ExportRow steps_;                                     // counting this thread's rows apart
  bool marked_ = false;                                 // whether rows are counted up to each
  std::unique_ptr<FormattedBatch> batch_;               // null until the next row
  std::vector<std::unique_ptr<FormattedBatch>> spare_;  // spent batches to reuse
};

class WritingConsumer final : public zuved::BatchConsumer {
 public:
  explicit WritingConsumer(ParallelExport& target) : target_(target) {}

  std::unique_ptr<zuved::BatchBuilder> makeBuilder() override {
    return std::make_unique<FormattingBuilder>(target_.writer, target_.steps);
  }

  void consume(zuved::RowBatch& rows, size_t count, const zuved::BatchPlace& place) override {
    auto& batch = static_cast<FormattedBatch&>(rows);
    auto bytesBefore = [&](size_t r) -> size_t { return r == 0 ? 0 : batch.rowEnds[r - 1]; };
    size_t r = 0;
    size_t copy = 0;
    while (r < count) {
      const size_t next =
          copy < batch.copiedAt.size() ? std::min<size_t>(batch.copiedAt[copy], count) : count;
      if (next > r) {
        const size_t from = bytesBefore(r);
        target_.writer.appendFormatted(
            std::string_view(batch.bytes).substr(from, batch.rowEnds[next - 1] - from), next - r);
        r = next;
      }
      if (r < count) {
        const uint32_t index = static_cast<uint32_t>(place.firstIndex + r);
        target_.writer.row(batch.copies.row(copy, index, scratch_));
        ++copy;
        ++r;
      }
    }
    if (!batch.countedUpTo.empty() && count > 0)
      target_.steps.add(batch.counts, batch.countedUpTo[count - 1], place.firstIndex,
                        target_.writer.valueCounts());
    if (target_.written) target_.written(place.firstIndex + count, place.endOffset);
  }

 private:
  ParallelExport& target_;
  std::vector<zuved::Value> scratch_;
};

}  // namespace

zuved::ReadResult exportInParallel(const std::function<zuved::Document()>& open,
                                   ParallelExport& target,
                                   const zuved::ParallelReadOptions& options) {
  WritingConsumer consumer(target);
  zuved::ParallelReadOptions readOptions = options;
  readOptions.identity = &target.identity;
  return zuved::readInParallel(open, consumer, readOptions);
}

}  // namespace zuved::writers
