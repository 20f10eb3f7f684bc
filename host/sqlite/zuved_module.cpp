// zuved_module.cpp - the virtual-table callbacks: each turns the host
// library's answer (or its exception) into what SQLite expects.
#include "zuved_module.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "module_state.h"
#include "record_reader.h"
#include "table_source.h"
#include "zuved/error.h"

namespace zuved::sqlite {
namespace {

// The rowid constraints a plan uses, in the order of their arguments.
enum PlanBits : int {
  kEqual = 1,
  kAtLeast = 2,
  kAbove = 4,
  kAtMost = 8,
  kBelow = 16,
};

struct ZuvedTable {
  sqlite3_vtab base{};
  std::unique_ptr<TableSource> source;
};

struct ZuvedCursor {
  sqlite3_vtab_cursor base{};
  std::unique_ptr<RecordReader> reader;
  uint64_t usedColumns = 0;
};

ZuvedTable* tableOf(sqlite3_vtab* vtab) { return reinterpret_cast<ZuvedTable*>(vtab); }
ZuvedCursor* cursorOf(sqlite3_vtab_cursor* cursor) {
  return reinterpret_cast<ZuvedCursor*>(cursor);
}

void setError(sqlite3_vtab* vtab, const char* message) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", message);
}

// Runs `step`, turning what it throws into SQLite's result and message.
template <typename Step>
int guarded(sqlite3_vtab* vtab, Step&& step) noexcept {
  try {
    return step();
  } catch (const ShortRead& err) {
    setError(vtab, err.what());
    return SQLITE_CORRUPT;
  } catch (const Error& err) {
    // The database cannot be opened (any more) for this cursor.
    setError(vtab, err.what());
    return SQLITE_CANTOPEN;
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  } catch (const std::exception& err) {
    setError(vtab, err.what());
    return SQLITE_ERROR;
  }
}

int connect(sqlite3* db, void* client, int argc, const char* const* argv, sqlite3_vtab** out,
            char** error) {
  try {
    std::vector<std::string> arguments(argv + 3, argv + argc);
    TableArguments args = parseTableArguments(arguments);
    // argv[1]: the schema the table is in (main, temp, an attached name).
    args.path = resolvedPath(args.path, sqlite3_db_filename(db, argv[1]));
    auto* state = static_cast<ModuleState*>(client);
    auto filter = state->filterFor(args.filter);
    auto table = std::make_unique<ZuvedTable>();
    table->source = std::make_unique<TableSource>(std::move(args), filter, &state->recordsRead);
    const int rc = sqlite3_declare_vtab(db, table->source->declaration().c_str());
    if (rc != SQLITE_OK) {
      *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
      return rc;
    }
    *out = &table.release()->base;
    return SQLITE_OK;
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  } catch (const std::exception& err) {
    *error = sqlite3_mprintf("%s", err.what());
    return SQLITE_ERROR;
  }
}

int disconnect(sqlite3_vtab* vtab) {
  delete tableOf(vtab);
  return SQLITE_OK;
}

// The cost of reading `records` records, for SQLite to weigh plans by.
void estimate(sqlite3_index_info* info, double records) {
  info->estimatedCost = records < 1 ? 1 : records;
  info->estimatedRows = static_cast<sqlite3_int64>(records < 1 ? 1 : records);
}

int bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  const TableSource& source = *tableOf(vtab)->source;
  const double records = source.recordLength() > 0
                             ? static_cast<double>(source.dataSize() / source.recordLength())
                             : 1e6;
  // The first usable constraint of each kind on the rowid.
  int chosen[5] = {-1, -1, -1, -1, -1};
  const int ops[5] = {SQLITE_INDEX_CONSTRAINT_EQ, SQLITE_INDEX_CONSTRAINT_GE,
                      SQLITE_INDEX_CONSTRAINT_GT, SQLITE_INDEX_CONSTRAINT_LE,
                      SQLITE_INDEX_CONSTRAINT_LT};
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (!c.usable || c.iColumn != -1) continue;
    for (int k = 0; k < 5; ++k)
      if (c.op == ops[k] && chosen[k] < 0) chosen[k] = i;
  }
  if (chosen[0] >= 0) chosen[1] = chosen[2] = chosen[3] = chosen[4] = -1;
  if (chosen[1] >= 0) chosen[2] = -1;  // one lower bound, one upper
  if (chosen[3] >= 0) chosen[4] = -1;
  int plan = 0;
  int argument = 0;
  double cost = records;
  for (int k = 0; k < 5; ++k) {
    if (chosen[k] < 0) continue;
    plan |= 1 << k;
    // SQLite checks every row against the constraint as well: a bound
    // that cannot be used (a text, a null) costs a scan, never a wrong row.
    info->aConstraintUsage[chosen[k]].argvIndex = ++argument;
    cost = k == 0 ? 1 : cost / 4;
  }
  if (plan & kEqual) info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
  estimate(info, cost);
  // The data file's order is the rowid's.
  if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn == -1 && !info->aOrderBy[0].desc)
    info->orderByConsumed = 1;
  info->idxNum = plan;
  info->idxStr = sqlite3_mprintf("%llx", static_cast<unsigned long long>(info->colUsed));
  info->needToFreeIdxStr = 1;
  return info->idxStr != nullptr ? SQLITE_OK : SQLITE_NOMEM;
}

int openCursor(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  auto* cursor = new (std::nothrow) ZuvedCursor();
  if (cursor == nullptr) return SQLITE_NOMEM;
  *out = &cursor->base;
  return SQLITE_OK;
}

int closeCursor(sqlite3_vtab_cursor* cursor) {
  delete cursorOf(cursor);
  return SQLITE_OK;
}

// An offset bound from a constraint's value: the least (or greatest)
// whole offset that satisfies it; nothing for a value that is no number.
std::optional<int64_t> boundOf(sqlite3_value* value, bool lower, bool strict) {
  const int type = sqlite3_value_numeric_type(value);
  if (type == SQLITE_INTEGER) {
    const int64_t n = sqlite3_value_int64(value);
    if (!strict) return n;
    if (lower) return n == std::numeric_limits<int64_t>::max() ? n : n + 1;
    return n == std::numeric_limits<int64_t>::min() ? n : n - 1;
  }
  if (type != SQLITE_FLOAT) return std::nullopt;
  const double d = sqlite3_value_double(value);
  if (std::isnan(d)) return std::nullopt;
  double whole = lower ? (strict ? std::floor(d) + 1 : std::ceil(d))
                       : (strict ? std::ceil(d) - 1 : std::floor(d));
  whole = std::fmax(-9.2e18, std::fmin(9.2e18, whole));
  return static_cast<int64_t>(whole);
}

RowidBounds boundsOf(int plan, int argc, sqlite3_value** argv) {
  RowidBounds bounds;
  int next = 0;
  auto argument = [&] { return next < argc ? argv[next++] : nullptr; };
  if (plan & kEqual) {
    // A rowid is an integer: a value that is no whole number (a text, a
    // null, 2.5) equals none, which -1 stands for.
    bounds.equal = -1;
    sqlite3_value* v = argument();
    const int type = v != nullptr ? sqlite3_value_numeric_type(v) : SQLITE_NULL;
    if (type == SQLITE_INTEGER) {
      bounds.equal = sqlite3_value_int64(v);
    } else if (type == SQLITE_FLOAT) {
      const double d = sqlite3_value_double(v);
      if (std::floor(d) == d && std::fabs(d) < 9e18) bounds.equal = static_cast<int64_t>(d);
    }
  }
  if (plan & (kAtLeast | kAbove))
    if (sqlite3_value* v = argument()) bounds.lowest = boundOf(v, true, (plan & kAbove) != 0);
  if (plan & (kAtMost | kBelow))
    if (sqlite3_value* v = argument()) bounds.highest = boundOf(v, false, (plan & kBelow) != 0);
  return bounds;
}

int filter(sqlite3_vtab_cursor* base, int plan, const char* usedText, int argc,
           sqlite3_value** argv) {
  ZuvedCursor* cursor = cursorOf(base);
  return guarded(base->pVtab, [&] {
    const uint64_t used = usedText != nullptr ? std::strtoull(usedText, nullptr, 16) : ~0ULL;
    if (!cursor->reader || used != cursor->usedColumns) {
      cursor->reader.reset();
      cursor->reader = std::make_unique<RecordReader>(*tableOf(base->pVtab)->source, used);
      cursor->usedColumns = used;
    }
    cursor->reader->start(boundsOf(plan, argc, argv));
    return SQLITE_OK;
  });
}

int next(sqlite3_vtab_cursor* base) {
  return guarded(base->pVtab, [&] {
    cursorOf(base)->reader->next();
    return SQLITE_OK;
  });
}

int eof(sqlite3_vtab_cursor* base) {
  const ZuvedCursor* cursor = cursorOf(base);
  return !cursor->reader || cursor->reader->atEnd();
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* context, int index) {
  const Cell& c = cursorOf(base)->reader->cell(static_cast<size_t>(index));
  switch (c.kind) {
    case Cell::Kind::Null: sqlite3_result_null(context); break;
    case Cell::Kind::Integer: sqlite3_result_int64(context, c.integer); break;
    case Cell::Kind::Real: sqlite3_result_double(context, c.real); break;
    case Cell::Kind::Text:
      sqlite3_result_text(context, c.text.data(), static_cast<int>(c.text.size()),
                          SQLITE_TRANSIENT);
      break;
  }
  return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* out) {
  *out = cursorOf(base)->reader->offset();
  return SQLITE_OK;
}

int update(sqlite3_vtab* vtab, int, sqlite3_value**, sqlite3_int64*) {
  setError(vtab, "zuved tables are read only: the database is read in place, never written");
  return SQLITE_READONLY;
}

// Not eponymous: xCreate differs from xConnect, so every table names its
// database.
sqlite3_module makeModule() {
  sqlite3_module m{};
  m.iVersion = 1;
  m.xCreate = connect;  // nothing is stored: creating is connecting
  m.xConnect = connect;
  m.xBestIndex = bestIndex;
  m.xDisconnect = disconnect;
  m.xDestroy = disconnect;
  m.xOpen = openCursor;
  m.xClose = closeCursor;
  m.xFilter = filter;
  m.xNext = next;
  m.xEof = eof;
  m.xColumn = column;
  m.xRowid = rowid;
  m.xUpdate = update;
  return m;
}

const sqlite3_module kModule = makeModule();

}  // namespace

int registerZuvedModule(sqlite3* db, ModuleState* state) {
  return sqlite3_create_module_v2(db, "zuved", &kModule, state,
                                  [](void* p) { delete static_cast<ModuleState*>(p); });
}

}  // namespace zuved::sqlite
