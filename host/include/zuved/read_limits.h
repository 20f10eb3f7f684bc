// The limits of what the filter can read, in one place.
#pragma once

#include <cstdint>

namespace zuved {

// The filter's reading positions are 32-bit and signed where it seeks: a
// record is read only when it lies wholly within the first 2 GiB of the
// data file. Records past it are never reached, by a scan or a seek.
inline constexpr uint64_t kReadablePositionLimit = uint64_t{1} << 31;

// The limit in the words every reader gives it.
inline constexpr const char kReadablePositionWords[] =
    "past 2 GiB of the data file: positions are 32-bit";

}  // namespace zuved
