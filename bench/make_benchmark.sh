#!/usr/bin/env bash
# Times `zuved make` writing a database of ROWS records (default 1,000,000)
# with the sample's fields (every type), then checks that export reads every
# record back. A benchmark, not a test: it prints the time and fails only
# when the database does not come out whole.
#
#   bench/make_benchmark.sh
#   ROWS=100000 ZUVED=build/bin/zuved bench/make_benchmark.sh
#
# Environment: ROWS, BUILD_DIR (default build-bench beside this script's
# repository, built when its zuved is missing), ZUVED (the binary, default
# BUILD_DIR/bin/zuved), WORK_DIR (scratch space, default a new directory
# under /tmp, removed at the end unless KEEP=1).
set -euo pipefail

. "$(dirname "$0")/bench_common.sh" make-bench
ROWS=${ROWS:-1000000}
ZUVED=${ZUVED:-$BUILD_DIR/bin/zuved}

if [[ ! -x "$ZUVED" ]]; then
  echo "== building $BUILD_DIR" >&2
  "$repo/scripts/build.sh" "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release >&2
fi

schema="$repo/examples/sample.schema.json"
rows="$WORK_DIR/rows.csv"
echo "== writing $ROWS rows" >&2
awk -v n="$ROWS" 'BEGIN {
  split("London,Zürich,Arlington,Clermont,Oslo", city, ",")
  split("Active,On hold,Closed", status, ",")
  print "_status,Customer,City,Orders,Balance,Discount,Account,Phone,Tax ID,Extension,Since,Call time,Status"
  for (i = 0; i < n; i++) {
    printf "%d,Customer %d,%s,%d,%.2f,%.1f,%06d,(%03d)-%03d-%04d,%03d-%02d-%04d,ext. %03d,%02d/%02d/%02d,%02d:%02d:%02d,%s\n",
      (i % 50 == 49), i, city[i % 5 + 1], i % 32000, (i % 100000) * 1.37 - 5000, (i % 40) / 2,
      i % 1000000, i % 1000, (i / 7) % 1000, i % 10000, i % 1000, i % 100, (i * 3) % 10000,
      i % 1000, i % 12 + 1, i % 28 + 1, i % 100, i % 24, i % 60, (i * 7) % 60, status[i % 3 + 1]
  }
}' > "$rows"

out="$WORK_DIR/BENCH.DBA"
start=$(date +%s.%N)
"$ZUVED" make "$schema" "$rows" --output "$out" --quiet
end=$(date +%s.%N)

deleted=$(( ROWS / 50 ))
exported=$("$ZUVED" export "$out" --quiet | wc -l)
if (( exported != ROWS - deleted + 1 )); then
  echo "make_benchmark: export gave $((exported - 1)) records, expected $((ROWS - deleted))" >&2
  exit 1
fi
awk -v s="$start" -v e="$end" -v n="$ROWS" -v csv="$(stat -c %s "$rows")" -v dbm="$(stat -c %s "$WORK_DIR/BENCH.dbm")" 'BEGIN {
  t = e - s
  printf "zuved make: %d records (%.1f MB of CSV, %.1f MB data file) in %.2f s, %.0f records/s\n",
    n, csv / 1e6, dbm / 1e6, t, n / t
}'
