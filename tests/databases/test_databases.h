// test_databases.h - the sound databases that the tests and the fuzz seeds share.
//
// Made with the database encoder; damage them with DamagedDatabaseBuilder.
#pragma once

#include "zuved/maker/database_builder.h"

namespace zuved::test {

// One field of every type and storage kind; rows with values, with empty
// fields, with negative numbers and with text that needs quoting; a deleted
// record between them and an end record after them. With `untypedField`, a
// last field of type 6 (no formatter) holds four bytes in the first row.
maker::DatabaseBuilder allTypes(bool untypedField = false);

// Every field type, storage kind and digit format, masks and choices, with
// deleted records among `records` live ones and an end record after them;
// `seed` varies the values.
maker::DatabaseBuilder everyTypeDatabase(int records, int seed);

}  // namespace zuved::test
