// Maps the two 32-bit user words that travel with every output routine call
// to the document they belong to. The words are a slot number and that
// slot's generation, so a stale pair never finds a newer document. Lookups
// take no lock: they run once per delivered value, and are inline.
#pragma once

#include <atomic>
#include <cstdint>

namespace zuved::detail {

struct UserWords {
  uint32_t slot;
  uint32_t generation;
};

// Registers `target`; throws std::bad_alloc when every slot is taken.
UserWords registerDocument(void* target);
void unregisterDocument(UserWords words) noexcept;

struct RegistrySlot {
  std::atomic<void*> target{nullptr};
  std::atomic<uint32_t> generation{0};
};

inline constexpr uint32_t kRegistryChunkBits = 10;
inline constexpr uint32_t kRegistryChunkSize = 1u << kRegistryChunkBits;
inline constexpr uint32_t kRegistryChunks = 64;  // 65536 documents open at once

// Chunks of slots, made as they are needed and never freed or moved, so a
// reader that has loaded a chunk pointer may use it without the lock.
// Constant-initialised and trivially destroyed: a lookup needs no guard of
// a function-local static, and still works during the process's exit.
extern constinit std::atomic<RegistrySlot*> registryChunks[kRegistryChunks];

// The target registered under these words, or null.
inline void* lookupDocument(uint32_t index, uint32_t generation) noexcept {
  const uint32_t chunk = index >> kRegistryChunkBits;
  if (chunk >= kRegistryChunks) return nullptr;
  RegistrySlot* base = registryChunks[chunk].load(std::memory_order_acquire);
  if (base == nullptr) return nullptr;
  RegistrySlot* slot = base + (index & (kRegistryChunkSize - 1));
  void* target = slot->target.load(std::memory_order_acquire);
  if (slot->generation.load(std::memory_order_relaxed) != generation) return nullptr;
  return target;
}

}  // namespace zuved::detail
