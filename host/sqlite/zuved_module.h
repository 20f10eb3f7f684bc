// The "zuved" virtual-table module: CREATE VIRTUAL TABLE t USING zuved(...)
// reads a database in place, read only, its rowid the record's offset in
// the data file.
#pragma once

#include "sqlite_api.h"

namespace zuved::sqlite {

struct ModuleState;

// Registers the module on `db`; SQLite deletes `state` with the module.
int registerZuvedModule(sqlite3* db, ModuleState* state);

}  // namespace zuved::sqlite
