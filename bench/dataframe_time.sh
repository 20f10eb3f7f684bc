#!/usr/bin/env bash
# Times zuved.read_dataframe of the benchmark table (the read alone, in one
# process) at several thread counts; see bench/dataframe_time.py.
#
#   bench/dataframe_time.sh               # 1,000,000 rows, 9 reads per count
#   ROWS=100000 RUNS=5 bench/dataframe_time.sh
#
# Environment: ROWS, RUNS, BUILD_DIR (default build-bench), WORK_DIR
# (scratch space, removed at the end unless KEEP=1).
set -euo pipefail

. "$(dirname "$0")/bench_common.sh" dataframe-time
ROWS=${ROWS:-1000000}
RUNS=${RUNS:-9}
python=/usr/bin/python3  # Debian's own, whose numpy and pandas the package is built for

build_targets -- zuved_oza zuved_make_bench_table zuved_python
export PYTHONPATH="$BUILD_DIR/python"

say "making $ROWS records"
"$BUILD_DIR/bench/zuved_make_bench_table" "$ROWS" "$WORK_DIR" >/dev/null
say "timing"
"$python" "$here/dataframe_time.py" "$RUNS" "$WORK_DIR/BENCH.DBA"
