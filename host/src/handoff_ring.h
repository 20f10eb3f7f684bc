// handoff_ring.h - what one reading thread hands the consumer, in a ring
// of fixed size that neither side locks: the reader fills slots, the
// consumer empties them in order, and a slot it has emptied goes back to
// the reader with the batch it held, for the reader to reuse.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "doorbell.h"
#include "zuved/document.h"
#include "zuved/parallel_read.h"

namespace zuved::detail {

// How one range's read ended.
struct RangeEnd {
  bool reachedNext = false;  // the next live record lies in a later range
  ReadResult read;           // otherwise: how the table's read ended
};

// A batch of one range's rows and, with the range's last one, how the
// range ended.
struct Handoff {
  size_t range = 0;
  std::unique_ptr<RowBatch> rows;  // null when there are no rows
  std::vector<uint32_t> ends;      // per row, the data-file offset just past it
  bool last = false;
  std::optional<RangeEnd> end;  // last: how the range ended; unset when it failed
  std::exception_ptr error;     // last: why it failed
};

class HandoffRing {
 public:
  // `consumer` is rung when a slot is filled; `cancelled` ends every wait.
  HandoffRing(size_t capacity, Doorbell& consumer, const std::atomic<bool>& cancelled)
      : slots_(std::max<size_t>(capacity, 1)),
        refill_(std::max<size_t>(slots_.size() / 2, 1)),
        consumer_(consumer),
        cancelled_(cancelled) {}

  // The reader: puts `h` in the next slot and gives back in `h` what that
  // slot held last (a spent batch, or nothing). A full ring is waited on
  // until half of it is free, so that the reader wakes once for a run of
  // slots. False, with `h` as it was, once the read is cancelled.
  bool push(Handoff& h) {
    const uint64_t at = pushed_.load(std::memory_order_relaxed);
    if (at - popped_.load(std::memory_order_seq_cst) >= slots_.size())
      room_.waitUntil([&] {
        return cancelled_.load(std::memory_order_seq_cst) ||
               at - popped_.load(std::memory_order_seq_cst) <= slots_.size() - refill_;
      });
    if (cancelled_.load(std::memory_order_seq_cst)) return false;
    std::swap(slots_[at % slots_.size()], h);
    pushed_.store(at + 1, std::memory_order_seq_cst);
    consumer_.ring();
    return true;
  }

  // The consumer: whether a slot is filled; its contents; emptying it.
  bool filled() const noexcept {
    return pushed_.load(std::memory_order_seq_cst) > popped_.load(std::memory_order_relaxed);
  }
  Handoff& front() noexcept {
    return slots_[popped_.load(std::memory_order_relaxed) % slots_.size()];
  }
  void pop() noexcept {
    const uint64_t at = popped_.load(std::memory_order_relaxed) + 1;
    popped_.store(at, std::memory_order_seq_cst);
    // A stale count of filled slots only rings more often, never less.
    if (pushed_.load(std::memory_order_relaxed) - at <= slots_.size() - refill_) room_.ring();
  }

  // Wakes the reader to see the cancellation.
  void wake() noexcept { room_.ring(); }

 private:
  std::vector<Handoff> slots_;
  size_t refill_;  // slots that must be free before a waiting reader goes on
  std::atomic<uint64_t> pushed_{0};
  std::atomic<uint64_t> popped_{0};
  Doorbell room_;  // the reader sleeps here
  Doorbell& consumer_;
  const std::atomic<bool>& cancelled_;
};

}  // namespace zuved::detail
