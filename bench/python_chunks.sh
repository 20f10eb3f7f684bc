#!/usr/bin/env bash
# The peak memory of zuved.read_dataframe(..., chunksize=N) against the
# records read: the benchmark table at several sizes, each read in pieces in
# a process of its own, beside one whole read of each. In pieces the peak
# stays flat in the records (one piece in memory at a time); whole, it grows
# with them.
#
#   bench/python_chunks.sh                       # up to 1,000,000 records, pieces of 50,000
#   SIZES="100000 200000" CHUNK=10000 bench/python_chunks.sh
#
# Environment: SIZES, CHUNK, BUILD_DIR (default build-bench), WORK_DIR
# (scratch space, removed at the end unless KEEP=1).
set -euo pipefail

. "$(dirname "$0")/bench_common.sh" python-chunks
SIZES=${SIZES:-"100000 250000 500000 1000000"}
CHUNK=${CHUNK:-50000}
python=/usr/bin/python3  # Debian's own, whose numpy and pandas the package is built for

build_targets -- zuved zuved_oza zuved_make_bench_table zuved_python
export PYTHONPATH="$BUILD_DIR/python"

results="$WORK_DIR/results.jsonl"
: >"$results"
for rows in $SIZES; do
  say "making $rows records"
  mkdir -p "$WORK_DIR/$rows"
  "$BUILD_DIR/bench/zuved_make_bench_table" "$rows" "$WORK_DIR/$rows" >/dev/null
  for how in "$CHUNK" whole; do
    say "reading $rows records: $how"
    "$python" "$here/python_chunks.py" "$WORK_DIR/$rows/BENCH.DBA" "$how" >>"$results"
  done
  rm -rf "${WORK_DIR:?}/$rows"
done

"$python" - "$results" "$CHUNK" <<'PY'
import json, sys
runs = [json.loads(line) for line in open(sys.argv[1])]
chunk = sys.argv[2]
print(f"pieces of {int(chunk):,} records against one whole read; peak memory each read added")
print()
print("| records | read | pieces | s | largest frame MiB | peak added MiB |")
print("|---:|---|---:|---:|---:|---:|")
for r in runs:
    how = "whole" if r["how"] == "whole" else f"chunksize={int(r['how']):,}"
    print(f"| {r['records']:,} | {how} | {r['pieces']} | {r['seconds']:.2f} | "
          f"{r['largest_frame_bytes'] / 2**20:.1f} | {r['peak_added_bytes'] / 2**20:.1f} |")
PY
