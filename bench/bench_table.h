// The benchmark table: twelve columns of every kind a user meets, with the
// awkward cases in realistic shares (names with commas and quotes, empty
// and negative codes, empty choices, deleted records).
#pragma once

#include <cstdint>

#include "zuved/maker/database_builder.h"

namespace zuved::bench {

// Declares the twelve fields and adds `records` records: every 1000th one
// deleted, and an end record after the last. The rows are the same on every
// run.
void addBenchTable(maker::DatabaseBuilder& db, uint32_t records);

}  // namespace zuved::bench
