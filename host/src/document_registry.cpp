// document_registry.cpp - the user words of the output routine calls back to their document.
#include "document_registry.h"

#include <mutex>
#include <new>
#include <vector>

namespace zuved::detail {

// Leads the two user words back to a document pointer through slots kept in chunks, which are
// allocated when first needed. Registering and unregistering run under one mutex, while the chunk
// pointers and slot fields are atomic for lookups outside it. Each reuse of a slot raises its
// generation, so the words of an earlier document no longer match.
constinit std::atomic<RegistrySlot*> registryChunks[kRegistryChunks] = {};

namespace {

struct Registry {
  std::mutex lock;
  std::vector<uint32_t> freeSlots;
  uint32_t nextSlot = 0;
};

Registry& registry() {
  static Registry* r = new Registry();  // lives as long as the process
  return *r;
}

RegistrySlot* slotAt(uint32_t index) noexcept {
  const uint32_t chunk = index >> kRegistryChunkBits;
  if (chunk >= kRegistryChunks) return nullptr;
  RegistrySlot* base = registryChunks[chunk].load(std::memory_order_acquire);
  // The high bits of the index chose the chunk, and the low bits choose the slot in it.
  return base == nullptr ? nullptr : base + (index & (kRegistryChunkSize - 1));
}

}  // namespace

UserWords registerDocument(void* target) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  uint32_t index;
  if (!r.freeSlots.empty()) {
    index = r.freeSlots.back();
    r.freeSlots.pop_back();
  } else {
    if (r.nextSlot >= kRegistryChunks * kRegistryChunkSize) throw std::bad_alloc();
    index = r.nextSlot++;
    const uint32_t chunk = index >> kRegistryChunkBits;
    // A relaxed load is enough under the mutex; the release store pairs with the acquire load in
    // slotAt().
    if (registryChunks[chunk].load(std::memory_order_relaxed) == nullptr)
      registryChunks[chunk].store(new RegistrySlot[kRegistryChunkSize], std::memory_order_release);
  }
  RegistrySlot* slot = slotAt(index);
  // After words {5, 1} are given up, a reuse of slot 5 yields {5, 2}.
  const uint32_t generation = slot->generation.load(std::memory_order_relaxed) + 1;
  slot->generation.store(generation, std::memory_order_relaxed);
  slot->target.store(target, std::memory_order_release);
  return {index, generation};
}

void unregisterDocument(UserWords words) noexcept {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  RegistrySlot* slot = slotAt(words.slot);
  // Words of an older generation are ignored, so they cannot remove the slot's present document.
  if (slot == nullptr || slot->generation.load(std::memory_order_relaxed) != words.generation)
    return;
  slot->target.store(nullptr, std::memory_order_release);
  try {
    r.freeSlots.push_back(words.slot);
  } catch (...) {
    // The slot is lost for reuse, nothing worse.
  }
}

}  // namespace zuved::detail
