// single_field.h - what became of one field of a database's first record,
// read through the library as a host reads it, the value's bytes copied
// during the SOFieldValue call.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "damaged_database_builder.h"
#include "fake_file_set.h"
#include "zuved/maker/database_builder.h"

namespace zuved::testing {

enum class Outcome { Value, Null, Failed };

struct Delivered {
  Outcome outcome = Outcome::Failed;
  Bytes bytes;          // the value as copied (Outcome::Value)
  std::string summary;  // every output call, for failure messages
};

// Opens the database, reads its first record and reports field `index`:
// its value, copied as `kind` says, a null value, or a record that failed
// there (kind 2 after exactly `index` values). The other fields' values
// are not copied.
Delivered deliverField(const maker::DatabaseBuilder& db, uint16_t kind, size_t index = 0);

struct Expected {
  Outcome outcome;
  Bytes bytes;
};
Expected value(std::string_view bytes);
Expected value(Bytes bytes);
Expected int32Value(int32_t v);  // machine order, as the host receives it
inline const Expected kNull{Outcome::Null, {}};
inline const Expected kFails{Outcome::Failed, {}};

bool operator==(const Delivered& got, const Expected& want);
void PrintTo(const Delivered& d, std::ostream* os);
void PrintTo(const Expected& e, std::ostream* os);

// One case of a table: `build` adds the fields (the one looked at is
// field 0; later ones guard the bytes after it) and the record, with the
// damage kit at hand for definitions that are not sound.
struct ValueCase {
  const char* name;
  std::function<void(DamagedDatabaseBuilder&)> build;
  uint16_t kind;
  Expected expected;
};
void PrintTo(const ValueCase& c, std::ostream* os);

Bytes bytesOf(std::string_view s);

// The value kind of a string column, and a cell of the bytes of `s` as they stand.
inline constexpr uint16_t kString = ZUVED_VALUE_STRING;
inline maker::Cell raw(std::string_view s) { return maker::Cell::bytes(bytesOf(s)); }

}  // namespace zuved::testing
