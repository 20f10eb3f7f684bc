// bench_fixture.cpp - the benchmark table in memory and on disk, and the filter loaded.
#include "bench_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "bench_table.h"

namespace zuved::bench {
namespace {

// Builds the shared benchmark table once and hands out that one instance. The first fixture() call
// fills the memory files, writes the same table to a scratch directory and loads the filter; an
// exit handler deletes the owner, whose destructor removes the directory.
struct Owner {
  Fixture f;
  ~Owner() {
    std::error_code ec;
    if (!f.directory.empty()) std::filesystem::remove_all(f.directory, ec);
  }
};

}  // namespace

Fixture& fixture() {
  static Owner* owner = [] {
    auto* o = new Owner();
    maker::DatabaseBuilder db;
    addBenchTable(db, kFixtureRecords);
    o->f.built = db.build();
    // Every 1000th record is deleted, so 20000 - 20 leaves 19980.
    o->f.liveRecords = kFixtureRecords - kFixtureRecords / 1000;
    o->f.memory.add(kDefinitionName, o->f.built.definition);
    o->f.memory.add(kDataName, o->f.built.data);
    char pattern[] = "/tmp/zuved-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    o->f.directory = pattern;
    db.writeTo(o->f.directory, kDefinitionName);
    o->f.filter = FilterLibrary::load(ZUVED_BENCH_FILTER);
    static Owner* cleanup = o;
    std::atexit([] { delete cleanup; });
    return o;
  }();
  return owner->f;
}

}  // namespace zuved::bench
