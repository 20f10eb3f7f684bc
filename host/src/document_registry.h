// Maps the two 32-bit user words that travel with every output routine call
// to the document they belong to. The words are a slot number and that
// slot's generation, so a stale pair never finds a newer document. Lookups
// take no lock: they run once per delivered value.
#pragma once

#include <cstdint>

namespace zuved::detail {

struct UserWords {
  uint32_t slot;
  uint32_t generation;
};

// Registers `target`; throws std::bad_alloc when every slot is taken.
UserWords registerDocument(void *target);
void unregisterDocument(UserWords words) noexcept;
// The target registered under these words, or null.
void *lookupDocument(uint32_t slot, uint32_t generation) noexcept;

}  // namespace zuved::detail
