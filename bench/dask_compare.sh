#!/usr/bin/env bash
# Reads DATABASES databases of ROWS records each (the benchmark table) with
# zuved.dask on a LocalCluster of WORKERS worker processes against a loop of
# zuved.read_dataframe calls in one process, and prints the speed-up.
#
#   bench/dask_compare.sh                 # 8 databases of 1,000,000 rows, 4 workers
#   ROWS=100000 WORKERS=2 bench/dask_compare.sh
#   bench/dask_compare.sh --blocksize 250000 --worker-threads 2
#
# Arguments are dask_read.py's (the cluster's threads per worker, the
# partitions' blocksize, --no-compute).#
# Environment: ROWS, DATABASES, WORKERS, RUNS (timed runs, medians taken),
# BUILD_DIR (default build-bench), WORK_DIR (scratch space, removed at the
# end unless KEEP=1). The machine is shared: compare figures of one run.
set -euo pipefail

. "$(dirname "$0")/bench_common.sh" dask-bench
ROWS=${ROWS:-1000000}
DATABASES=${DATABASES:-8}
WORKERS=${WORKERS:-4}
RUNS=${RUNS:-3}
python=/usr/bin/python3  # Debian's own, with its Dask and distributed

"$python" -c 'import dask.distributed' 2>/dev/null || install_packages python3-dask python3-distributed

build_targets -- zuved_oza zuved_make_bench_table zuved_python
export PYTHONPATH="$BUILD_DIR/python"

say "making $DATABASES databases of $ROWS records"
for i in $(seq 1 "$DATABASES"); do
  "$BUILD_DIR/bench/zuved_make_bench_table" "$ROWS" "$WORK_DIR" "DB$i.DBA" >/dev/null
done

say "timing"
"$python" "$here/dask_read.py" --workers "$WORKERS" --runs "$RUNS" "$@" "$WORK_DIR"/DB*.DBA \
  >"$WORK_DIR/dask.json"

"$python" - "$WORK_DIR/dask.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print(f"{r['databases']} databases, {r['rows']:,} records in all; {r['workers']} worker processes "
      f"of {r['worker_threads']} thread(s), blocksize {r['blocksize']:,}; {r['cores']} cores, each "
      f"partition's read on {r['threads_per_read']} threads; medians of the runs (the cluster "
      "started before)")
print()
print("| read | s | speed-up over the loop |")
print("|---|---:|---:|")
print(f"| loop of zuved.read_dataframe | {r['loop']:.2f} | 1.00 |")
print(f"| zuved.dask, .persist() + wait | {r['persist']:.2f} | {r['speedup_persist']:.2f} |")
if "compute" in r:
    print(f"| zuved.dask, .compute() (one run) | {r['compute']:.2f} | {r['speedup_compute']:.2f} |")
PY
