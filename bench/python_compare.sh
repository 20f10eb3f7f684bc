#!/usr/bin/env bash
# Times zuved.read_dataframe of the benchmark table against pandas.read_csv
# of its CSV export (what a user does today), beside the command's CSV
# export itself, in one hyperfine run; then the peak memory each read adds
# against the DataFrame's own size.
#
#   bench/python_compare.sh               # 1,000,000 rows
#   ROWS=100000 RUNS=3 bench/python_compare.sh
#
# Environment: ROWS, RUNS, BUILD_DIR (default build-bench), WORK_DIR
# (scratch space, removed at the end unless KEEP=1).
set -euo pipefail

. "$(dirname "$0")/bench_common.sh" python-bench
ROWS=${ROWS:-1000000}
RUNS=${RUNS:-5}
python=/usr/bin/python3  # Debian's own, whose numpy and pandas the package is built for

command -v hyperfine >/dev/null || install_packages hyperfine

build_targets -- zuved zuved_oza zuved_make_bench_table zuved_python
zuved="$BUILD_DIR/bin/zuved"
export PYTHONPATH="$BUILD_DIR/python"

say "making $ROWS records"
"$BUILD_DIR/bench/zuved_make_bench_table" "$ROWS" "$WORK_DIR" >/dev/null
db="$WORK_DIR/BENCH.DBA"
"$zuved" export "$db" -q -o "$WORK_DIR/bench.csv"

read_py="$here/python_read.py"
say "timing"
hyperfine --runs "$RUNS" --warmup 1 --export-json "$WORK_DIR/times.json" \
  -n "zuved export csv" "$zuved export $db -q -o $WORK_DIR/out.csv" \
  -n "zuved.read_dataframe" "$python $read_py zuved $db" \
  -n "pandas.read_csv" "$python $read_py read_csv $WORK_DIR/bench.csv" >&2

say "peak memory"
"$python" "$read_py" zuved "$db" --measure >"$WORK_DIR/zuved.json"
"$python" "$read_py" read_csv "$WORK_DIR/bench.csv" --measure >"$WORK_DIR/csv.json"

"$python" - "$WORK_DIR" "$ROWS" <<'PY'
import json, sys
work, rows = sys.argv[1], int(sys.argv[2])
times = {r["command"]: r["median"] for r in json.load(open(f"{work}/times.json"))["results"]}
z, c = (json.load(open(f"{work}/{n}.json")) for n in ("zuved", "csv"))
csv_median = times["pandas.read_csv"]
print(f"{rows:,} records; medians of one hyperfine run (whole processes, interpreter start included)")
print()
print("| command | median s | x as fast as pandas.read_csv |")
print("|---|---:|---:|")
for name, median in times.items():
    print(f"| {name} | {median:.3f} | {csv_median / median:.2f} |")
print()
print("| read | read alone s | DataFrame MiB | peak added MiB | peak / DataFrame |")
print("|---|---:|---:|---:|---:|")
for r in (z, c):
    print(f"| {r['how']} | {r['seconds']:.3f} | {r['frame_bytes'] / 2**20:.1f} | "
          f"{r['peak_added_bytes'] / 2**20:.1f} | {r['peak_ratio']:.2f} |")
PY
