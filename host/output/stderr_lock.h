// stderr_lock.h - the one lock of everything written on stderr.
#pragma once

#include <mutex>

namespace zuved::output {

// Held by everything the command writes on stderr, so that a part that
// points stderr elsewhere for a moment loses no one's line.
std::mutex& stderrLock();

}  // namespace zuved::output
