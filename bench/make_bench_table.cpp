// Writes the benchmark table: make_bench_table RECORDS DIRECTORY [NAME]
// gives DIRECTORY/NAME (default BENCH.DBA) and its data file.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench_table.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RECORDS DIRECTORY [NAME.DBA]\n", argv[0]);
    return 1;
  }
  try {
    const auto records = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    zuved::maker::DatabaseBuilder db;
    zuved::bench::addBenchTable(db, records);
    const auto files = db.writeTo(argv[2], argc > 3 ? argv[3] : "BENCH.DBA");
    std::printf("%s\n%s\n", files.definition.c_str(), files.data.c_str());
  } catch (const std::exception& err) {
    std::fprintf(stderr, "make_bench_table: %s\n", err.what());
    return 1;
  }
  return 0;
}
