#!/usr/bin/env bash
# Records per second from a database into SQLite with `zuved export
# --format sqlite`: into a new file, and appended to an existing one (one
# transaction with the file's journal and syncs).
#
#   bench/sqlite_rate.sh                  # 1,000,000 records, best of 3
#   ROWS=100000 RUNS=5 bench/sqlite_rate.sh
#
# Environment: ROWS, RUNS, BUILD_DIR (default build-bench beside this
# script's repository; configured and built when needed), WORK_DIR
# (scratch space, default a new directory under /tmp, removed at the end
# unless KEEP=1).
set -euo pipefail

. "$(dirname "$0")/bench_common.sh" sqlite-rate
ROWS=${ROWS:-1000000}
RUNS=${RUNS:-3}

build_targets -DZUVED_BUILD_TESTS=OFF -- zuved zuved_make_bench_table 2>/dev/null
zuved="$BUILD_DIR/bin/zuved"
maker=$(find "$BUILD_DIR" -type f -name zuved_make_bench_table -perm -u+x | head -n1)

"$maker" "$ROWS" "$WORK_DIR" BENCH.DBA >/dev/null
db="$WORK_DIR/BENCH.DBA"
out="$WORK_DIR/bench.sqlite"

now() { date +%s.%N; }

# best_of MODE: the shortest wall time of RUNS exports, in seconds.
best_of() {
  local mode=$1 best="" start end t
  for ((i = 0; i < RUNS; i++)); do
    if [[ "$mode" == append ]]; then
      rm -f "$out"
      sqlite3 "$out" 'CREATE TABLE "unrelated" (x INTEGER); INSERT INTO "unrelated" VALUES (1);'
      start=$(now)
      "$zuved" export "$db" -q --format sqlite --append --output "$out"
    else
      rm -f "$out"
      start=$(now)
      "$zuved" export "$db" -q --format sqlite --output "$out"
    fi
    end=$(now)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    if [[ -z "$best" ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}

report() {
  local what=$1 seconds=$2
  local rows
  rows=$(sqlite3 "$out" 'SELECT count(*) FROM "BENCH"')
  awk -v what="$what" -v rows="$rows" -v s="$seconds" \
    'BEGIN { printf "%-30s %9d records  %7.3f s  %10.0f records/s\n", what, rows, s, rows / s }'
}

t=$(best_of new)
report "new file" "$t"
t=$(best_of append)
report "--append to an existing file" "$t"
