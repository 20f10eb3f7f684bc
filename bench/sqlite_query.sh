#!/usr/bin/env bash
# Querying the benchmark table in place through zuved_sqlite.so, against
# exporting it with `zuved export --format sqlite` and querying the copy:
# SELECT count(*) and a filtered SELECT, best of RUNS wall times each.
#
#   bench/sqlite_query.sh                  # 1,000,000 records, best of 3
#   ROWS=100000 RUNS=5 bench/sqlite_query.sh
#
# Environment: ROWS, RUNS, BUILD_DIR (default build-bench beside this
# script's repository; configured and built when needed), WORK_DIR, KEEP
# as in bench_common.sh.
set -euo pipefail

. "$(dirname "$0")/bench_common.sh" sqlite-query
ROWS=${ROWS:-1000000}
RUNS=${RUNS:-3}

build_targets -DZUVED_BUILD_TESTS=OFF -- zuved zuved_sqlite zuved_make_bench_table 2>/dev/null
zuved="$BUILD_DIR/bin/zuved"
extension="$BUILD_DIR/lib/zuved_sqlite"
maker=$(find "$BUILD_DIR" -type f -name zuved_make_bench_table -perm -u+x | head -n1)

"$maker" "$ROWS" "$WORK_DIR" BENCH.DBA >/dev/null
db="$WORK_DIR/BENCH.DBA"
copy="$WORK_DIR/bench.sqlite"
count='SELECT count(*) FROM BENCH'
filtered="SELECT count(*), sum(QTY) FROM BENCH WHERE CITY LIKE 'B%' AND QTY > 50"
in_place=(sqlite3 -cmd ".load $extension" -cmd "CREATE VIRTUAL TABLE BENCH USING zuved(path='$db')" :memory:)

now() { date +%s.%N; }

# best_of COMMAND...: the shortest wall time of RUNS runs, in seconds.
best_of() {
  local best="" start end t
  for ((i = 0; i < RUNS; i++)); do
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    if [[ -z "$best" ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}

export_copy() { "$zuved" export "$db" -q --format sqlite --replace --output "$copy"; }
export_then() { export_copy && sqlite3 "$copy" "$1"; }

report() {
  awk -v what="$1" -v rows="$ROWS" -v s="$2" \
    'BEGIN { printf "| %-44s | %7.3f | %10.0f |\n", what, s, rows / s }'
}

echo "| $ROWS records | best s | records/s |"
echo "|---|---:|---:|"
report "in place: count(*)" "$(best_of "${in_place[@]}" "$count")"
report "in place: filtered SELECT" "$(best_of "${in_place[@]}" "$filtered")"
report "zuved sql: count(*)" "$(best_of "$zuved" sql -q "$count" "$db")"
report "export -f sqlite alone" "$(best_of export_copy)"
report "export -f sqlite, then count(*)" "$(best_of export_then "$count")"
report "export -f sqlite, then the filtered SELECT" "$(best_of export_then "$filtered")"
export_copy
report "the exported copy: count(*) alone" "$(best_of sqlite3 "$copy" "$count")"
report "the exported copy: filtered SELECT alone" "$(best_of sqlite3 "$copy" "$filtered")"
# The same answers both ways.
[[ "$("${in_place[@]}" "$filtered")" == "$(sqlite3 "$copy" "$filtered")" ]] ||
  { echo "the filtered SELECT differs between the table in place and the copy" >&2; exit 1; }
