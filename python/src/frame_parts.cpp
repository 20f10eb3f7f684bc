// A range of a table read piece by piece on several threads, each piece
// into columns of its own, and the pieces taken in table order up to where
// one read of the range would have ended.
#include "frame_parts.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>
#include <thread>

namespace zuved::python {
namespace {

// How the read of one piece ended.
struct PieceEnd {
  bool reachedNext = false;  // the next live record lies past the piece
  zuved::ReadResult read;    // otherwise: how the range's read ends there
  uint32_t lastEnd = 0;      // data-file offset just past the last row taken
};

// Takes the rows of one piece, [from, to). A record belongs to the piece
// when it begins before `to`; pieces begin at multiples of the record
// length, so that is when it ends at `to` or before, and the position just
// past a delivered record tells it while its row is in hand.
class PieceSink final : public zuved::RowSink {
 public:
  PieceSink(zuved::Document& doc, uint32_t to, bool bounded, PartFiller& filler)
      : doc_(doc), to_(to), bounded_(bounded), filler_(filler) {}

  bool row(const zuved::Row& row) override {
    const uint32_t end = doc_.position().recordPos;
    if (bounded_ && end > to_) {
      reachedNext_ = true;
      return false;
    }
    filler_.add(row);
    lastEnd_ = end;
    return true;
  }

  bool reachedNext() const { return reachedNext_; }
  uint32_t lastEnd() const { return lastEnd_; }

 private:
  zuved::Document& doc_;
  uint32_t to_;
  bool bounded_;
  PartFiller& filler_;
  bool reachedNext_ = false;
  uint32_t lastEnd_ = 0;
};

PieceEnd readPiece(zuved::Document& doc, uint32_t from, std::optional<uint32_t> to,
                   PartFiller& filler) {
  doc.setPosition(ZuvedPosition{from, 0});
  PieceSink sink(doc, to.value_or(0), to.has_value(), filler);
  PieceEnd end;
  end.read = doc.read(sink);
  end.reachedNext = sink.reachedNext();
  end.lastEnd = sink.lastEnd() > 0 ? sink.lastEnd() : from;
  return end;
}

// The pieces of the range: each `bytes` long, the last one up to the
// range's end (unbounded when the range is).
struct PiecePlan {
  uint32_t from = 0;
  uint32_t bytes = 0;  // 0: one piece
  size_t pieces = 1;
  std::optional<uint32_t> to;

  uint32_t start(size_t i) const { return from + static_cast<uint32_t>(i * bytes); }
  std::optional<uint32_t> end(size_t i) const {
    return i + 1 < pieces ? std::optional<uint32_t>(start(i + 1)) : to;
  }
};

PiecePlan planPieces(const PartsRequest& r) {
  PiecePlan plan;
  plan.from = r.from;
  plan.to = r.to;
  const uint32_t length = r.recordLength;
  if (length == 0 || r.threads <= 1) return plan;
  const uint64_t end = std::min<uint64_t>(r.to.value_or(UINT32_MAX), r.dataSize);
  if (end <= r.from) return plan;
  const uint64_t slots = (end - r.from + length - 1) / length;
  // A few pieces per thread, so that a thread held up elsewhere holds up
  // little; not so small that its columns are mostly overhead.
  constexpr uint64_t kFewestRecords = 4096;
  uint64_t per = r.pieceRecords;
  if (per == 0)
    per = std::max<uint64_t>(kFewestRecords, (slots + 4 * r.threads - 1) / (4 * r.threads));
  per = std::min<uint64_t>(per, std::numeric_limits<uint32_t>::max() / 2 / length);
  plan.pieces = static_cast<size_t>((slots + per - 1) / per);
  if (plan.pieces > 1)
    plan.bytes = static_cast<uint32_t>(per * length);
  else
    plan.pieces = 1;
  return plan;
}

struct Piece {
  std::optional<FramePart> part;
  PieceEnd end;
  std::exception_ptr error;
};

// The pieces in table order up to the one where the read ends; rethrows
// the error of a piece it reaches.
PartsRead joinPieces(std::vector<Piece>& pieces, const PartsRequest& request) {
  PartsRead out;
  const PieceEnd* last = nullptr;
  for (Piece& p : pieces) {
    if (p.error) std::rethrow_exception(p.error);
    out.rows += p.part->rows;
    out.parts.push_back(std::move(*p.part));
    last = &p.end;
    if (!p.end.reachedNext) {
      out.endedTable = true;
      break;
    }
  }
  if (out.endedTable) {
    out.result = last->read;
  } else {
    // Every record up to the range's end was read.
    out.result.end = zuved::ReadResult::End::Stopped;
    out.result.reason = zuved::ReadResult::Reason::Stopped;
    out.result.stopOffset = last ? last->lastEnd : request.from;
    out.result.recordLength = request.recordLength;
    out.result.dataSize = request.dataSize;
  }
  out.result.records = static_cast<uint32_t>(out.rows);
  out.result.recordCount = static_cast<uint32_t>(request.rowsBefore + out.rows);
  return out;
}

uint64_t roomFor(const PiecePlan& plan, size_t i, const PartsRequest& r) {
  if (r.recordLength == 0) return 0;
  const uint64_t end = std::min<uint64_t>(plan.end(i).value_or(UINT32_MAX), r.dataSize);
  const uint64_t start = plan.start(i);
  return end > start ? (end - start) / r.recordLength : 0;
}

void readOnePiece(zuved::Document& doc, const PiecePlan& plan, size_t i, Piece& piece,
                  const PartsRequest& r, const std::vector<ColumnPlan>& columns,
                  const zuved::CodePage& codePage) {
  PartFiller filler(columns, codePage, roomFor(plan, i, r));
  piece.end = readPiece(doc, plan.start(i), plan.end(i), filler);
  piece.part.emplace(filler.take());
  shareTexts(*piece.part);
}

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

PartsRead readPartsHere(zuved::Document& doc, const PartsRequest& request,
                        const std::vector<ColumnPlan>& plan, const zuved::CodePage& codePage) {
  PiecePlan one;
  one.from = request.from;
  one.to = request.to;
  std::vector<Piece> pieces(1);
  readOnePiece(doc, one, 0, pieces[0], request, plan, codePage);
  return joinPieces(pieces, request);
}

PartsRead readParts(const std::function<zuved::Document()>& open, const PartsRequest& request,
                    const std::vector<ColumnPlan>& plan, const zuved::CodePage& codePage) {
  const PiecePlan pieces = planPieces(request);
  std::vector<Piece> read(pieces.pieces);
  std::atomic<size_t> next{0};
  // The first piece known to end the read: later ones are not needed.
  std::atomic<size_t> endsAt{pieces.pieces};
  auto work = [&] {
    std::optional<zuved::Document> doc;
    std::exception_ptr openError;
    try {
      doc.emplace(open());
    } catch (...) {
      openError = std::current_exception();
    }
    for (size_t i = next++; i < pieces.pieces && i <= endsAt.load(); i = next++) {
      Piece& piece = read[i];
      try {
        if (openError) std::rethrow_exception(openError);
        readOnePiece(*doc, pieces, i, piece, request, plan, codePage);
        if (piece.end.reachedNext) continue;
      } catch (...) {
        piece.error = std::current_exception();
      }
      for (size_t at = endsAt.load(); i < at && !endsAt.compare_exchange_weak(at, i);) {
      }
    }
  };
  const size_t workers = std::min<size_t>(std::max(request.threads, 1u), pieces.pieces);
  {
    std::vector<std::jthread> threads;
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
  }
  // Pieces past the end were never read.
  read.resize(std::min(read.size(), endsAt.load() + 1));
  return joinPieces(read, request);
}

}  // namespace zuved::python
