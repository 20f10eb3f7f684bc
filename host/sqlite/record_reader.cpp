// record_reader.cpp - a cursor's records, read from the data file one at a time.
#include "record_reader.h"

#include "zuved/read_limits.h"

namespace zuved::sqlite {
namespace {

// The first record boundary at or after `offset`.
int64_t boundaryFrom(int64_t offset, uint32_t length) {
  if (offset <= 0) return 0;
  return (offset + length - 1) / length * length;
}

// Where a seek to record `from` begins reading. A record out of the
// reader's reach is read towards from the last record wholly within it, as
// a scan reaches it, so that the seek fails in the scan's words (SQLite
// checks every row against the query's bounds, so the rows before are not
// taken); offsets past the data file's end hold no record (nullopt).
std::optional<int64_t> seekStart(int64_t from, uint32_t length, uint64_t dataSize) {
  if (from < 0 || static_cast<uint64_t>(from) >= dataSize) return std::nullopt;
  const auto lastWhole = static_cast<int64_t>((kReadablePositionLimit / length - 1) * length);
  return std::min(from, lastWhole);
}

}  // namespace

// Takes the one record the read delivers and stops the read after it.
class RecordReader::Capture final : public RowSink {
 public:
  explicit Capture(RecordReader& reader) : reader_(reader) {}
  bool row(const Row& row) override {
    reader_.source_.recordsRead().fetch_add(1, std::memory_order_relaxed);
    // The filter has stepped past the record: its own offset is one record
    // back (the scan for it may have begun at deleted records before it).
    const uint32_t length = reader_.source_.recordLength();
    reader_.offset_ = length > 0 ? static_cast<int64_t>(reader_.doc_.position().recordPos) - length
                                 : static_cast<int64_t>(row.position);
    delivered = true;
    if (reader_.bounds_.highest && reader_.offset_ > *reader_.bounds_.highest) {
      pastBounds = true;
      return false;
    }
    reader_.take(reader_.dates_ ? reader_.dates_->apply(row) : row);
    return false;
  }
  bool delivered = false;
  bool pastBounds = false;

 private:
  RecordReader& reader_;
};

RecordReader::RecordReader(const TableSource& source, uint64_t usedColumns)
    : source_(source), usedColumns_(usedColumns), doc_(source.open()) {
  if (source.arguments().isoDates) dates_.emplace(source.table());
  cells_.resize(source.table().columns.size());
}

bool RecordReader::used(size_t column) const noexcept {
  return (usedColumns_ >> (column < 63 ? column : 63)) & 1;
}

void RecordReader::take(const Row& row) {
  const auto& columns = source_.table().columns;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!used(i)) continue;
    Cell& c = cells_[i];
    // Every document read is the table's database, so every row has its
    // columns; a row short of one would be read past its end.
    if (columns[i].sourceIndex >= row.values.size()) {
      c.kind = Cell::Kind::Null;
      continue;
    }
    const Value& v = row.values[columns[i].sourceIndex];
    switch (v.type) {
      case Value::Type::Null: c.kind = Cell::Kind::Null; break;
      case Value::Type::Int32:
      case Value::Type::Int64:
        c.kind = Cell::Kind::Integer;
        c.integer = v.type == Value::Type::Int32 ? v.i32 : v.i64;
        break;
      case Value::Type::Float4:
      case Value::Type::Float8:
        c.kind = Cell::Kind::Real;
        c.real = table::databaseReal(v);
        break;
      case Value::Type::String:
        // As -f sqlite stores them: a date that is no calendar date, or a
        // time that is no time of day, is null.
        if (dates_ && ((columns[i].source->role == ColumnRole::Date && !v.date.valid()) ||
                       (columns[i].source->role == ColumnRole::Time && v.seconds < 0))) {
          c.kind = Cell::Kind::Null;
          break;
        }
        c.kind = Cell::Kind::Text;
        c.text.clear();
        source_.codePage().append(v.text, c.text);
        break;
    }
  }
}

void RecordReader::start(const RowidBounds& bounds) {
  source_.requireUnchanged();
  bounds_ = bounds;
  end_ = false;
  single_ = false;
  taken_ = 0;
  const uint32_t length = source_.recordLength();
  int64_t from = 0;
  if (length > 0 && bounds.equal) {
    from = *bounds.equal;
    single_ = true;
    // No record begins there: nothing to read.
    if (from < 0 || from % length != 0) end_ = true;
  } else if (length > 0 && bounds.lowest) {
    from = boundaryFrom(*bounds.lowest, length);
  }
  if (length == 0) bounds_ = {};  // no seeks: SQLite checks each row
  if (bounds_.highest && *bounds_.highest < from) end_ = true;
  if (end_) return;
  if (from > 0) {
    const std::optional<int64_t> start = seekStart(from, length, doc_.dataFileSize());
    if (!start) {
      end_ = true;
      return;
    }
    if (*start != from) {
      // Out of reach: read as the scan does, and fail where it fails.
      single_ = false;
      bounds_.equal.reset();
      from = *start;
    }
  }
  doc_.setPosition(ZuvedPosition{static_cast<uint32_t>(from), 0});
  next();
}

bool RecordReader::next() {
  if (end_) return false;
  Capture capture(*this);
  ReadResult result;
  if (single_) {
    if (offset_ == *bounds_.equal && taken_ > 0) return !(end_ = true);
    result = doc_.readAt(static_cast<uint32_t>(*bounds_.equal), capture);
    end_ = capture.delivered && offset_ != *bounds_.equal;
  } else {
    result = doc_.read(capture);
    end_ = capture.pastBounds;
  }
  if (!end_) end_ = !finish(result, capture.delivered);
  if (!end_) ++taken_;
  return !end_;
}

// Whether a record was delivered; a read that ended short of the data is
// thrown with the words that tell why.
bool RecordReader::finish(const ReadResult& result, bool delivered) {
  if (delivered && result.end == ReadResult::End::Stopped) return true;
  if (result.complete()) return false;
  ReadContext context;
  context.database = source_.arguments().path;
  context.activity = "query";
  context.rowsRead = taken_;
  for (const table::OutputColumn& c : source_.table().columns) context.names.push_back(c.name);
  throw ShortRead(doc_.shortfallMessage(result, context));
}

}  // namespace zuved::sqlite
