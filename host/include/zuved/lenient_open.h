// The lenient open: the definition file served to the filter with every
// field class it refuses read as 0. The field class has no other use in the
// reader, and real definition files carry classes the filter refuses; the
// file on disk is never changed, and any other reason for a refusal still
// refuses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zuved {

// What a lenient open changed in the bytes it served.
struct ClearedFieldClasses {
  uint32_t fields = 0;           // field records whose class was read as 0
  std::vector<uint8_t> classes;  // the classes cleared, ascending, each once

  bool any() const noexcept { return fields > 0; }
};

// Sets to 0 every field class above format::kFieldClassMaxAccepted among the
// field records the definition walk finds whole in `definition` (the field
// count of L2, from offset 40), and says what it changed.
ClearedFieldClasses clearRefusedFieldClasses(std::span<uint8_t> definition);

// "<database>: read leniently: 177 fields carry field classes 128 to 138,
// which the filter refuses ...": the one warning a front end shows for a
// lenient open that changed something; empty when nothing was changed.
std::string lenientWarning(const std::string& database, const ClearedFieldClasses& cleared);

}  // namespace zuved
