#!/usr/bin/env bash
# Configures, builds and tests every combination of the ZUVED_BUILD_* options
# that the other builds of scripts/test.sh do not cover.
#   scripts/build_options.sh [BUILD_ROOT]   (default: build-options)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-options}"
jobs="${ZUVED_JOBS:-$(nproc)}"

for tests in ON OFF; do
  for bench in ON OFF; do
    for host in ON OFF; do
      # Tests, benchmarks and host all on is the normal build, tests and
      # host without benchmarks the sanitizer build, and tests and
      # benchmarks without the host the filter-alone build.
      if [[ $tests == ON && $host == ON ]]; then continue; fi
      if [[ $tests == ON && $bench == ON && $host == OFF ]]; then continue; fi
      dir="$out/tests-$tests.bench-$bench.host-$host"
      echo "== ZUVED_BUILD_TESTS=$tests ZUVED_BUILD_BENCHMARKS=$bench ZUVED_BUILD_HOST=$host"
      cmake -S "$root" -B "$dir" -G Ninja -DZUVED_BUILD_TESTS="$tests" \
        -DZUVED_BUILD_BENCHMARKS="$bench" -DZUVED_BUILD_HOST="$host" >/dev/null
      cmake --build "$dir" -j"$jobs"
      if [[ $tests == ON ]]; then
        ctest --test-dir "$dir" --output-on-failure -j"$jobs"
      fi
    done
  done
done
