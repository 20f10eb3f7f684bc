// SQLite's routines as a loadable extension reaches them: through the table
// the loading connection hands to sqlite3_zuved_init. Every file of the
// extension that calls SQLite includes this header.
#pragma once

#include <sqlite3ext.h>

SQLITE_EXTENSION_INIT3
