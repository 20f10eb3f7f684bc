#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, makes the seed corpus, and runs every target
# for SECONDS. Prints each target's final statistics; exits non-zero if any
# target found a crash, a leak or a sanitizer report.
#
#   fuzz/run.sh SECONDS [TARGET...]      (default: every target)
#
# Environment: ZUVED_FUZZ_BUILD (build directory, default build-fuzz),
# ZUVED_FUZZ_WORK (corpora, logs and crash inputs, default
# $ZUVED_FUZZ_BUILD/fuzz-work), ZUVED_FUZZ_JOBS (parallel workers per
# target, default 1).
#
# A crash input is saved as $ZUVED_FUZZ_WORK/crashes/<target>/crash-<sha1>
# (or leak-, timeout-, oom-) and stays there until the next run. The rule:
# fix the bug, then move the input into fuzz/regressions/<target>/ under a
# name that says what it caught; every test run replays it. The corpora
# grow from run to run in $ZUVED_FUZZ_WORK/corpus/<target>.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds="${1:?usage: fuzz/run.sh SECONDS [TARGET...]}"
shift
targets=("$@")
build="$(realpath -m "${ZUVED_FUZZ_BUILD:-build-fuzz}")"
work="$(realpath -m "${ZUVED_FUZZ_WORK:-$build/fuzz-work}")"
workers="${ZUVED_FUZZ_JOBS:-1}"

echo "== fuzz build ($build)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZUVED_FUZZ=ON \
  -DZUVED_BUILD_TESTS=OFF -DZUVED_BUILD_BENCHMARKS=OFF >/dev/null
if [ ${#targets[@]} -eq 0 ]; then targets=(filter_fuzzer host_fuzzer); fi
cmake --build "$build" -j"$(nproc)" --target zuved_make_seeds "${targets[@]}"

seeds="$work/seeds"
rm -rf "$seeds"
"$build/fuzz/zuved_make_seeds" "$seeds"

parallel=()
if [ "$workers" -gt 1 ]; then parallel=(-jobs="$workers" -workers="$workers"); fi

failed=0
for target in "${targets[@]}"; do
  corpus="$work/corpus/$target"
  crashes="$work/crashes/$target"
  log="$work/$target.log"
  # Crash inputs of an earlier run are not kept: each run reports its own.
  rm -rf "$crashes"
  mkdir -p "$corpus" "$crashes"
  echo "== $target for ${seconds}s (corpus $corpus)"
  set +e
  # From inside the work directory: with -jobs the workers write their
  # fuzz-<n>.log files into the current directory.
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$target" "$corpus" "$seeds" "$root/fuzz/regressions/$target" \
      -dict="$root/fuzz/filter.dict" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=8192 -print_final_stats=1 -artifact_prefix="$crashes/" \
      "${parallel[@]}" >"$log" 2>&1)
  status=$?
  set -e
  for wlog in "$work"/fuzz-*.log; do
    [ -e "$wlog" ] || continue
    cat "$wlog" >>"$log"
    rm -f "$wlog"
  done
  grep -E '^(stat::|#[0-9]+[[:space:]]+DONE)' "$log" || tail -n 5 "$log"
  found="$(find "$crashes" -type f | wc -l)"
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    echo "!! $target failed (exit $status, $found inputs in $crashes); log: $log"
    grep -E 'ERROR|SUMMARY|runtime error|broken promise' "$log" | head -n 20 || true
    failed=1
  else
    echo "-- $target: no crash"
  fi
done
exit "$failed"
