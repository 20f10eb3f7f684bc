#!/usr/bin/env bash
# Checks the formatting and the layers' includes, then builds and runs
# every test: the normal build, the Debian packages installed and removed
# again, the filter alone, every other combination of the build options,
# builds with warnings as errors (the default build type and Release), then
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (LeakSanitizer included, also in the zuved processes the end-to-end tests
# start), the thread tests under ThreadSanitizer, and each fuzzer for a
# short fixed time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh

jobs="$(nproc)"

echo "== formatting (.clang-format; scripts/format.sh applies it)"
scripts/format.sh --check

echo "== layers (each folder includes only from the layers below it)"
/usr/bin/python3 scripts/check_layers.py

echo "== build and test"
scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== the Debian packages: built, installed with apt-get, used, removed (as root, once)"
ZUVED_TEST_PACKAGE=1 ctest --test-dir build --output-on-failure -R '^package\.debian$'

echo "== the filter alone (no host library, no command)"
scripts/build.sh build-filter-only -DZUVED_BUILD_HOST=OFF
ctest --test-dir build-filter-only --output-on-failure -j"$jobs"

echo "== every other combination of the build options"
scripts/build_options.sh build-options

echo "== warnings as errors, in the default build and in Release (-O3, as the packages are built)"
scripts/build.sh build-werror -DZUVED_WERROR=ON
# The link's own warnings (the link-time optimiser's) are not errors: none
# may show in the log either.
mkdir -p build-werror-release
scripts/build.sh build-werror-release -DCMAKE_BUILD_TYPE=Release -DZUVED_WERROR=ON 2>&1 |
  tee build-werror-release/build.log
if grep 'warning:' build-werror-release/build.log; then
  echo "the Release build warns" >&2
  exit 1
fi

echo "== address and undefined-behaviour sanitizers"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DZUVED_SANITIZE=address,undefined \
  -DZUVED_BUILD_BENCHMARKS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== thread sanitizer (the thread tests only)"
cmake -S "$root" -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUVED_SANITIZE=thread \
  -DZUVED_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target zuved_thread_tests zuved_host_library_tests zuved_writers_tests zuved_cli_tests \
  zuved_sql_engine_tests zuved
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
  -R '^(ConcurrentDocuments|ParallelRead[A-Za-z]*|Tables/ParallelRead|ParallelExportTest|BatchInserterTest|CliThreads[A-Za-z]*|Tables/CliThreads|SqliteExport)\.'

echo "== fuzzers, 60 seconds each"
fuzz/run.sh 60

echo "== all tests passed"
