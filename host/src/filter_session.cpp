// filter_session.cpp - a document's session with the filter: its context, the output routines
// the filter calls back, and the columns and values they hand over.
#include <cstring>
#include <exception>

#include "document_state.h"

namespace zuved {
namespace {

// A code outside the four listed becomes Other instead of failing; onColumn keeps the code itself
// in rawValueKind, so nothing is lost.
ValueKind kindOf(uint16_t valueKind) {
  switch (valueKind) {
    case ZUVED_VALUE_INT32: return ValueKind::Int32;
    case ZUVED_VALUE_FLOAT4: return ValueKind::Float4;
    case ZUVED_VALUE_FLOAT8: return ValueKind::Float8;
    case ZUVED_VALUE_STRING: return ValueKind::String;
    default: return ValueKind::Other;
  }
}

// The cast drops the signature, so the compiler no longer checks it: each routine's parameters
// must match what the filter passes for its slot.
template <typename Fn>
ZuvedRoutine routine(Fn fn) {
  return reinterpret_cast<ZuvedRoutine>(fn);
}

int32_t soSectionKind(uint32_t, uint32_t, uint32_t) { return 0; }
int32_t soSectionParameter(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

}  // namespace

int32_t Document::State::soBoundary(uint32_t kind, uint32_t position, uint32_t user1,
                                    uint32_t user2) {
  State* d = of(user1, user2);
  // Words that lead to no document answer 1, the same answer by which onBoundary ends the reading.
  return d == nullptr ? 1 : d->onBoundary(kind, position);
}

int32_t Document::State::soFieldValue(const void* value, uint32_t user1, uint32_t user2) {
  if (State* d = of(user1, user2)) d->onValue(value);
  return 0;
}

int32_t Document::State::soColumnsBegin(uint32_t user1, uint32_t user2) {
  // Clearing first makes a repeated column list replace the earlier one instead of adding to it.
  if (State* d = of(user1, user2)) d->columns.clear();
  return 0;
}

int32_t Document::State::soColumn(const ColumnInfo* column, uint32_t user1, uint32_t user2) {
  State* d = of(user1, user2);
  if (d == nullptr || column == nullptr) return 0;
  // An exception must not unwind into the filter, so the first one is kept in `pending`;
  // onBoundary then answers 1 before another row is delivered.
  try {
    d->onColumn(column);
  } catch (...) {
    if (!d->pending) d->pending = std::current_exception();
  }
  return 0;
}

int32_t Document::State::soColumnsEnd(uint32_t user1, uint32_t user2) {
  if (State* d = of(user1, user2)) d->columnsEnded = true;
  return 0;
}

// Undoes whatever connect() got done, even when it threw halfway. Each handle is nulled or flag
// cleared once released, so a second call finds nothing to release.
void Document::State::close() noexcept {
  if (ctx != nullptr) {
    // The stream and charFile both need ctx to be released, so freeProc comes after them.
    if (opened) e->streamClose(charFile, ctx);
    if (charFile != nullptr) {
      HostFile* back = nullptr;
      e->localDown(charFile, &back, ctx);
      charFile = nullptr;
      // What localDown gives back replaces hostFile, and is closed below; with nothing given back,
      // the earlier hostFile is closed.
      if (back != nullptr) hostFile = back;
    }
    e->freeProc(ctx);
    ctx = nullptr;
  }
  if (hostFile != nullptr) {
    closeHostFile(hostFile);
    hostFile = nullptr;
  }
  if (registered) {
    detail::unregisterDocument(words);
    registered = false;
  }
}

void Document::State::connect() {
  words = detail::registerDocument(this);
  registered = true;

  ctx = e->allocProc();
  if (ctx == nullptr)
    throw Error(ErrorCode::OutOfMemory, definitionPath, definitionPath + ": out of memory");
  e->localUp(hostFile, &charFile, ctx);
  if (charFile == nullptr)
    throw Error(ErrorCode::OutOfMemory, definitionPath, definitionPath + ": out of memory");
  // VwLocalUp has just reset every routine slot; ours go in after it.
  e->setSoRtn(SOBoundaryId, routine(&soBoundary), ctx);
  e->setSoRtn(SOFieldValueId, routine(&soFieldValue), ctx);
  e->setSoRtn(SOColumnsBeginId, routine(&soColumnsBegin), ctx);
  e->setSoRtn(SOColumnId, routine(&soColumn), ctx);
  e->setSoRtn(SOColumnsEndId, routine(&soColumnsEnd), ctx);
  e->setSoRtn(SOSectionKindId, routine(&soSectionKind), ctx);
  e->setSoRtn(SOSectionParameterId, routine(&soSectionParameter), ctx);
  // These two words come back as user1 and user2 in each callback, which finds its document by
  // them.
  e->setUser(words.slot, words.generation, ctx);
}

void Document::State::onColumn(const ColumnInfo* column) {
  Column c;
  // A name that fills its array has no terminator, so the length is bounded by the array's size.
  c.name.assign(column->name, strnlen(column->name, sizeof column->name));
  c.width = column->width;
  c.rawValueKind = column->valueKind;
  c.kind = kindOf(column->valueKind);
  c.numberFormat = column->numberFormat;
  c.extent = column->extent;
  c.numberFlag = column->numberFlag;
  columns.push_back(std::move(c));
}

// Answers 0 to go on and 1 to end.
int32_t Document::State::onBoundary(uint32_t kind, uint32_t position) noexcept {
  lastKind = kind;
  if (kind != ZUVED_BOUNDARY_RECORD) {
    // Never answer 0 here: the filter would meet the same end again and
    // again. Values already handed over belong to a damaged record.
    damagedValues = record.count();
    record.discard();
    return 1;
  }
  const std::span<const Value> values = record.finish();
  if (pending) return 1;
  Row row;
  row.index = delivered;
  row.position = position;
  row.values = values;
  // Counted before the sink runs, so a row it stops at or throws on still counts: the row with
  // index 4 leaves `delivered` at 5.
  ++delivered;
  bool more = true;
  try {
    more = sink == nullptr || sink->row(row);
  } catch (...) {
    pending = std::current_exception();
    more = false;
  }
  // Only now, since row.values is a span and the sink had to be done with it.
  record.discard();
  if (!more) stop = true;
  return more ? 0 : 1;
}

}  // namespace zuved
