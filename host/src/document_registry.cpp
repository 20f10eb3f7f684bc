#include "document_registry.h"

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace zuved::detail {
namespace {

constexpr uint32_t kChunkBits = 10;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kChunks = 64;  // 65536 documents open at once

struct Slot {
  std::atomic<void *> target{nullptr};
  std::atomic<uint32_t> generation{0};
};

struct Registry {
  // Chunks are never freed or moved, so a reader that has loaded a chunk
  // pointer may use it without holding the lock.
  std::atomic<Slot *> chunks[kChunks] = {};
  std::mutex lock;
  std::vector<uint32_t> freeSlots;
  uint32_t nextSlot = 0;
};

Registry &registry() {
  static Registry *r = new Registry();  // lives as long as the process
  return *r;
}

Slot *slotAt(Registry &r, uint32_t index) noexcept {
  const uint32_t chunk = index >> kChunkBits;
  if (chunk >= kChunks) return nullptr;
  Slot *base = r.chunks[chunk].load(std::memory_order_acquire);
  return base == nullptr ? nullptr : base + (index & (kChunkSize - 1));
}

}  // namespace

UserWords registerDocument(void *target) {
  Registry &r = registry();
  std::lock_guard guard(r.lock);
  uint32_t index;
  if (!r.freeSlots.empty()) {
    index = r.freeSlots.back();
    r.freeSlots.pop_back();
  } else {
    if (r.nextSlot >= kChunks * kChunkSize) throw std::bad_alloc();
    index = r.nextSlot++;
    const uint32_t chunk = index >> kChunkBits;
    if (r.chunks[chunk].load(std::memory_order_relaxed) == nullptr)
      r.chunks[chunk].store(new Slot[kChunkSize], std::memory_order_release);
  }
  Slot *slot = slotAt(r, index);
  const uint32_t generation = slot->generation.load(std::memory_order_relaxed) + 1;
  slot->generation.store(generation, std::memory_order_relaxed);
  slot->target.store(target, std::memory_order_release);
  return {index, generation};
}

void unregisterDocument(UserWords words) noexcept {
  Registry &r = registry();
  std::lock_guard guard(r.lock);
  Slot *slot = slotAt(r, words.slot);
  if (slot == nullptr || slot->generation.load(std::memory_order_relaxed) != words.generation)
    return;
  slot->target.store(nullptr, std::memory_order_release);
  try {
    r.freeSlots.push_back(words.slot);
  } catch (...) {
    // The slot is lost for reuse, nothing worse.
  }
}

void *lookupDocument(uint32_t index, uint32_t generation) noexcept {
  Slot *slot = slotAt(registry(), index);
  if (slot == nullptr) return nullptr;
  void *target = slot->target.load(std::memory_order_acquire);
  if (slot->generation.load(std::memory_order_relaxed) != generation) return nullptr;
  return target;
}

}  // namespace zuved::detail
