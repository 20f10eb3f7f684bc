#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer (LeakSanitizer included,
# also in the zuved processes the end-to-end tests start), the thread tests
# under ThreadSanitizer, and each fuzzer for a short fixed time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh

jobs="$(nproc)"

echo "== build and test"
scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== address and undefined-behaviour sanitizers"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DZUVED_SANITIZE=address,undefined \
  -DZUVED_BUILD_BENCHMARKS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== thread sanitizer (the thread tests only)"
cmake -S "$root" -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUVED_SANITIZE=thread \
  -DZUVED_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target zuved_thread_tests zuved_host_library_tests zuved_host_unit_tests zuved_cli_tests zuved
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
  -R '^(ConcurrentDocuments|Threads|ParallelRead[A-Za-z]*|Tables/ParallelRead|ParallelExportTest|CliThreads[A-Za-z]*|Tables/CliThreads)\.'

echo "== fuzzers, 60 seconds each"
fuzz/run.sh 60

echo "== all tests passed"
