// doorbell.h - one thread's sleep until others make what it waits for
// true, where waking it costs a system call only while it really sleeps.
#pragma once

#include <atomic>
#include <cstdint>

namespace zuved::detail {

// One sleeper, any number of ringers. What the sleeper waits for must be
// made true with sequentially consistent stores before ring() and read
// with sequentially consistent loads in ready(): then either the ringer
// sees the sleeper's flag or the sleeper sees what was made true, and a
// wake-up is never lost.
class Doorbell {
 public:
  // Returns once ready() holds.
  template <class Ready>
  void waitUntil(Ready&& ready) {
    while (!ready()) {
      const uint32_t seen = rings_.load(std::memory_order_seq_cst);
      asleep_.store(true, std::memory_order_seq_cst);
      if (ready()) {
        asleep_.store(false, std::memory_order_relaxed);
        return;
      }
      rings_.wait(seen, std::memory_order_seq_cst);
      asleep_.store(false, std::memory_order_relaxed);
    }
  }

  // Wakes the sleeper, if it sleeps.
  void ring() noexcept {
    if (!asleep_.load(std::memory_order_seq_cst)) return;
    rings_.fetch_add(1, std::memory_order_seq_cst);
    rings_.notify_one();
  }

 private:
  std::atomic<uint32_t> rings_{0};
  std::atomic<bool> asleep_{false};
};

}  // namespace zuved::detail
