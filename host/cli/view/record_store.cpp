// Records as the viewer needs them: counted as it moves, indexed now and then, cached as text.
#include "record_store.h"

#include <algorithm>

namespace zuved::cli::view {

using table::appendValueText;

namespace {

// How often a long read reports its count (and may be interrupted).
constexpr uint64_t kProgressEvery = 8192;

bool matches(const RecordCells& cells, const std::string& needle) {
  for (const std::string& cell : cells)
    if (cell.find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace

// Numbers the records as they arrive, indexes those that begin a block,
// and keeps their text when a block is being filled, or stops at the first
// record that matches a search.
class RecordStore::Reader final : public zuved::RowSink {
 public:
  Reader(RecordStore& store, uint64_t first, uint64_t limit, Block* fill,
         const ReadProgress& progress, Match* match = nullptr)
      : store_(store),
        next_(first),
        limit_(limit),
        fill_(fill),
        progress_(progress),
        match_(match) {}

  bool row(const zuved::Row& row) override {
    RecordStore& s = store_;
    ++s.recordsRead_;
    if (next_ == s.counted_) {
      if (next_ % s.blockSize_ == 0 && s.index_.size() == next_ / s.blockSize_)
        s.index_.push_back(ZuvedPosition{row.position, static_cast<uint32_t>(next_)});
      ++s.counted_;
    }
    if (fill_ != nullptr) {
      RecordCells& cells = fill_->records.emplace_back();
      cells.resize(s.doc_.columns().size());
      for (size_t i = 0; i < cells.size() && i < row.values.size(); ++i)
        appendValueText(row.values[i], s.doc_.columns()[i], s.text_, cells[i]);
    }
    const bool found = match_ != nullptr && next_ >= match_->from && matches(row);
    if (found) match_->found = next_;
    ++next_;
    ++done_;
    if (found || done_ >= limit_) return false;
    if (progress_ && done_ % kProgressEvery == 0 && !progress_(s.counted_)) {
      interrupted_ = true;
      return false;
    }
    return true;
  }

  uint64_t next() const { return next_; }
  bool interrupted() const { return interrupted_; }

 private:
  // One text at a time, so that a search costs no allocation per value.
  bool matches(const zuved::Row& row) {
    const auto& columns = store_.doc_.columns();
    for (size_t i = 0; i < columns.size() && i < row.values.size(); ++i) {
      scratch_.clear();
      if (appendValueText(row.values[i], columns[i], store_.text_, scratch_) &&
          scratch_.find(match_->needle) != std::string::npos)
        return true;
    }
    return false;
  }

  RecordStore& store_;
  uint64_t next_;
  uint64_t limit_;
  uint64_t done_ = 0;
  Block* fill_;
  const ReadProgress& progress_;
  Match* match_;
  std::string scratch_;
  bool interrupted_ = false;
};

RecordStore::RecordStore(zuved::Document& doc, const CodePage& codePage, uint32_t blockSize,
                         size_t cachedBlocks)
    : doc_(doc),
      blockSize_(std::max<uint32_t>(blockSize, 1)),
      cachedBlocks_(std::max<size_t>(cachedBlocks, 1)) {
  text_.codePage = &codePage;
}

bool RecordStore::readWith(const ZuvedPosition& start, uint64_t first, uint64_t limit, Block* fill,
                           const ReadProgress& progress, Match* match) {
  if (limit == 0) return true;
  doc_.setPosition(start);
  Reader reader(*this, first, limit, fill, progress, match);
  const zuved::ReadResult result = doc_.read(reader);
  if (reader.next() >= counted_) {
    // The read went as far as anything known: it moved the frontier.
    if (result.end == zuved::ReadResult::End::Stopped) {
      frontier_ = doc_.position();
      frontier_.recordCount = static_cast<uint32_t>(counted_);
    } else {
      complete_ = true;
      if (!result.complete()) shortfall_ = Shortfall{counted_, result.stopOffset, result};
    }
  } else if (result.end != zuved::ReadResult::End::Stopped) {
    // The data ended before records counted earlier: the file has changed
    // under us. What can no longer be read is no longer counted.
    counted_ = reader.next();
    complete_ = true;
    index_.resize(std::min<size_t>(index_.size(), (counted_ + blockSize_ - 1) / blockSize_));
    cache_.clear();
    if (!result.complete()) shortfall_ = Shortfall{counted_, result.stopOffset, result};
  }
  // A data file that changed while records were read stops the counting
  // wherever the read was: what is shown may not be the table.
  if (!shortfall_ && result.reason == zuved::ReadResult::Reason::DataFileChanged) {
    complete_ = true;
    shortfall_ = Shortfall{counted_, result.stopOffset, result};
  }
  return !reader.interrupted();
}

bool RecordStore::readAhead(uint64_t limit, const ReadProgress& progress) {
  if (complete_) return true;
  return readWith(frontier_, counted_, limit, nullptr, progress);
}

bool RecordStore::readFrom(uint64_t b, uint64_t limit, Block* fill, const ReadProgress& progress) {
  const uint64_t first = b * blockSize_;
  if (b < index_.size()) return readWith(index_[b], first, limit, fill, progress);
  // A block that begins just at the frontier has no entry yet.
  if (first == counted_ && !complete_) return readWith(frontier_, first, limit, fill, progress);
  return true;
}

bool RecordStore::ensure(uint64_t n, const ReadProgress& progress) {
  if (complete_ || n < counted_) return true;
  const uint64_t want = n == UINT64_MAX ? UINT64_MAX : n - counted_ + 1;
  return readAhead(want, progress);
}

const RecordStore::Block& RecordStore::block(uint64_t b, uint64_t need) {
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->number != b) continue;
    // A block first read at the frontier stops there; read it again when a
    // record past its end is wanted that may exist.
    const uint64_t end = b * blockSize_ + it->records.size();
    if (it->records.size() < blockSize_ && need >= end && (end < counted_ || !complete_)) {
      cache_.erase(it);
      break;
    }
    cache_.splice(cache_.begin(), cache_, it);
    return cache_.front();
  }
  cache_.emplace_front();
  Block& fresh = cache_.front();
  fresh.number = b;
  fresh.records.reserve(blockSize_);
  readFrom(b, blockSize_, &fresh, {});
  // readFrom may have dropped the cache when the file changed; the new
  // block is first again either way once it is back.
  if (cache_.empty() || &cache_.front() != &fresh) {
    cache_.emplace_front();
    cache_.front().number = b;
  }
  while (cache_.size() > cachedBlocks_) cache_.pop_back();
  return cache_.front();
}

const RecordCells& RecordStore::record(uint64_t n) {
  static const RecordCells kNone;  // constant: no writable state is shared
  if (n >= counted_) return kNone;
  const Block& blk = block(n / blockSize_, n);
  const uint64_t i = n - blk.number * blockSize_;
  return i < blk.records.size() ? blk.records[i] : kNone;
}

std::optional<uint64_t> RecordStore::find(const std::string& needle, uint64_t from, bool forward,
                                          const ReadProgress& progress, bool& interrupted) {
  interrupted = false;
  if (needle.empty()) return std::nullopt;
  if (forward) {
    // One streaming read from the block that holds the first candidate:
    // as fast as reading ahead, and it counts on as it goes.
    const uint64_t n = from + 1;
    if (n >= counted_ && complete_) return std::nullopt;
    const uint64_t b = n / blockSize_;
    Match match{needle, n, std::nullopt};
    bool whole = true;
    if (b < index_.size())
      whole = readWith(index_[b], b * blockSize_, UINT64_MAX, nullptr, progress, &match);
    else if (b * blockSize_ == counted_ && !complete_)
      whole = readWith(frontier_, counted_, UINT64_MAX, nullptr, progress, &match);
    interrupted = !whole;
    return match.found;
  }
  if (from == 0) return std::nullopt;
  uint64_t n = std::min(from, counted_);  // one past the first candidate
  while (n > 0) {
    const uint64_t b = (n - 1) / blockSize_;
    const Block& blk = block(b, n - 1);
    const uint64_t base = b * blockSize_;
    for (uint64_t i = std::min<uint64_t>(n - base, blk.records.size()); i > 0; --i)
      if (matches(blk.records[i - 1], needle)) return base + i - 1;
    n = base;
    if (progress && !progress(counted_)) {
      interrupted = true;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string RecordStore::shortfallMessage(const std::string& database,
                                          const std::vector<std::string>& names) const {
  if (!shortfall_) return {};
  zuved::ReadContext context;
  context.database = database;
  context.activity = "view";
  context.names = names;
  context.rowsRead = shortfall_->record;
  return doc_.shortfallMessage(shortfall_->result, context);
}

}  // namespace zuved::cli::view
