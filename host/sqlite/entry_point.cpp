// entry_point.cpp - sqlite3_zuved_init, the entry point SQLite calls when it
// loads zuved_sqlite.so (its name follows from the file's), or when a
// program that links the extension registers it.
#include "zuved_sqlite.h"

#include "module_state.h"
#include "sqlite_api.h"
#include "zuved_module.h"

SQLITE_EXTENSION_INIT1

namespace {

// zuved_records_read(): the records the connection's zuved tables have read
// through the host library, so that a test can see that a seek read only
// the records it needed.
void recordsRead(sqlite3_context* context, int, sqlite3_value**) {
  auto* state = static_cast<zuved::sqlite::ModuleState*>(sqlite3_user_data(context));
  sqlite3_result_int64(
      context, static_cast<sqlite3_int64>(state->recordsRead.load(std::memory_order_relaxed)));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int sqlite3_zuved_init(
    sqlite3* db, char** errorMessage, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  auto* state = new (std::nothrow) zuved::sqlite::ModuleState();
  if (state == nullptr) return SQLITE_NOMEM;
  int rc = sqlite3_create_function(db, "zuved_records_read", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                   state, recordsRead, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = zuved::sqlite::registerZuvedModule(db, state);  // owns state from here, also on failure
  } else {
    delete state;
  }
  if (rc != SQLITE_OK && errorMessage != nullptr)
    *errorMessage = sqlite3_mprintf("zuved: %s", sqlite3_errmsg(db));
  return rc;
}

// The entry point SQLite derives from the file name zuved_sqlite.so, so
// that `.load zuved_sqlite` needs no entry point named.
extern "C" __attribute__((visibility("default"))) int sqlite3_zuvedsqlite_init(
    sqlite3* db, char** errorMessage, const sqlite3_api_routines* api) {
  return sqlite3_zuved_init(db, errorMessage, api);
}
