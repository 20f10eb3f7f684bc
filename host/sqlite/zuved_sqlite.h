// The zuved SQLite extension: the module "zuved", whose virtual tables read
// a database in place, and the function zuved_records_read(). Loaded as
// zuved_sqlite.so, or linked in and registered with
// sqlite3_auto_extension(reinterpret_cast<void (*)()>(sqlite3_zuved_init)).
#pragma once

#include <sqlite3.h>

extern "C" int sqlite3_zuved_init(sqlite3* db, char** errorMessage,
                                  const sqlite3_api_routines* api);
