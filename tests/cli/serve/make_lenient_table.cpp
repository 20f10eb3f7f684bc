// Writes the database the browser tests of zuved serve read leniently:
// make_lenient_table DIR gives DIR/CLASSES.DBA with its data file, every
// kind of field with field classes the filter refuses.
#include <cstdio>
#include <exception>

#include "sample_databases.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_lenient_table DIR\n");
    return 1;
  }
  try {
    zuved::test::refusedFieldClasses(zuved::test::allTypes()).writeTo(argv[1], "CLASSES.DBA");
  } catch (const std::exception& err) {
    std::fprintf(stderr, "make_lenient_table: %s\n", err.what());
    return 1;
  }
  return 0;
}
