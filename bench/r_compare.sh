#!/usr/bin/env bash
# Times zuved::read_zuved of the benchmark table against
# vroom::vroom(altrep = FALSE) and read.csv of its CSV export (what an R
# user does today), in one hyperfine run of whole Rscript processes; then
# each read alone inside R (the best of three).
#
#   bench/r_compare.sh               # 1,000,000 rows
#   ROWS=100000 RUNS=3 bench/r_compare.sh
#
# Environment: ROWS, RUNS, BUILD_DIR (default build-bench), WORK_DIR
# (scratch space, removed at the end unless KEEP=1).
set -euo pipefail

. "$(dirname "$0")/bench_common.sh" r-bench
ROWS=${ROWS:-1000000}
RUNS=${RUNS:-5}

command -v hyperfine >/dev/null || install_packages hyperfine

build_targets -- zuved zuved_oza zuved_make_bench_table zuved_r
zuved="$BUILD_DIR/bin/zuved"
export R_LIBS="$BUILD_DIR/r/library"

say "making $ROWS records"
"$BUILD_DIR/bench/zuved_make_bench_table" "$ROWS" "$WORK_DIR" >/dev/null
db="$WORK_DIR/BENCH.DBA"
"$zuved" export "$db" -q -o "$WORK_DIR/bench.csv"

read_r="$here/r_read.R"
say "timing"
hyperfine --runs "$RUNS" --warmup 1 --export-json "$WORK_DIR/times.json" \
  -n "read_zuved" "Rscript $read_r read_zuved $db" \
  -n "vroom(altrep = FALSE)" "Rscript $read_r vroom $WORK_DIR/bench.csv" \
  -n "read.csv" "Rscript $read_r read.csv $WORK_DIR/bench.csv" >&2

say "each read alone"
for how in read_zuved vroom read.csv; do
  file="$WORK_DIR/bench.csv"
  [[ $how == read_zuved ]] && file="$db"
  Rscript "$read_r" "$how" "$file" --measure
done >"$WORK_DIR/alone.jsonl"

/usr/bin/python3 - "$WORK_DIR" "$ROWS" <<'PY'
import json, sys
work, rows = sys.argv[1], int(sys.argv[2])
times = {r["command"]: r["median"] for r in json.load(open(f"{work}/times.json"))["results"]}
alone = [json.loads(line) for line in open(f"{work}/alone.jsonl")]
vroom = times["vroom(altrep = FALSE)"]
print(f"{rows:,} records; medians of one hyperfine run (whole Rscript processes, R's start included)")
print()
print("| command | median s | x as fast as vroom |")
print("|---|---:|---:|")
for name, median in times.items():
    print(f"| {name} | {median:.3f} | {vroom / median:.2f} |")
print()
base = next(r["seconds"] for r in alone if r["how"] == "vroom")
print("| read alone (best of 3, in R) | s | x as fast as vroom | rows | object MiB |")
print("|---|---:|---:|---:|---:|")
for r in alone:
    print(f"| {r['how']} | {r['seconds']:.3f} | {base / r['seconds']:.2f} | {r['rows']:,} | "
          f"{r['bytes'] / 2**20:.1f} |")
PY
