// doorbell.h - one thread's sleep until others make what it waits for
// true, where waking it costs a system call only while it really sleeps.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace zuved::detail {

// One sleeper, any number of ringers. What the sleeper waits for must be
// made true with sequentially consistent stores before ring() and read
// with sequentially consistent loads in ready(): then either the ringer
// sees the sleeper's flag or the sleeper sees what was made true, and a
// wake-up is never lost. The sleeper looks a few times before it sleeps,
// but never yields the processor in between: on a busy machine a yield
// is a system call that hands the core to whoever else wants it.
class Doorbell {
 public:
  // Returns once ready() holds.
  template <class Ready>
  void waitUntil(Ready&& ready) {
    for (int look = 0; look < kLooks; ++look) {
      if (ready()) return;
      relax();
    }
    while (!ready()) {
      const uint32_t seen = rings_.load(std::memory_order_seq_cst);
      asleep_.store(true, std::memory_order_seq_cst);
      if (ready()) {
        asleep_.store(false, std::memory_order_relaxed);
        return;
      }
      // Returns at once when a ring came after `seen` was read.
      ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&rings_), FUTEX_WAIT_PRIVATE, seen, nullptr,
                nullptr, 0);
      asleep_.store(false, std::memory_order_relaxed);
    }
  }

  // Wakes the sleeper, if it sleeps.
  void ring() noexcept {
    if (!asleep_.load(std::memory_order_seq_cst)) return;
    rings_.fetch_add(1, std::memory_order_seq_cst);
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&rings_), FUTEX_WAKE_PRIVATE, 1, nullptr,
              nullptr, 0);
  }

 private:
  static constexpr int kLooks = 64;
  static void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  // A futex word: the kernel reads it as a plain 32-bit integer.
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  std::atomic<uint32_t> rings_{0};
  std::atomic<bool> asleep_{false};
};

}  // namespace zuved::detail
