"""Times reading databases one after another with zuved.read_dataframe
against zuved.dask.read_dataframe on a LocalCluster of worker processes,
and prints the figures as JSON.

    dask_read.py [--workers 4] [--worker-threads 1] [--blocksize N] [--runs 3]
                 [--no-compute] DBA...

The loop frees each frame before reading the next. On the cluster, the
frame is persisted and waited for (the partitions held by the workers,
nothing sent back), and once computed (every row sent back to this
process as one pandas frame). The cluster is started before the timing.
"""

import argparse
import json
import os
import statistics
import sys
import time

from dask.distributed import Client, LocalCluster, wait

import zuved
import zuved.dask


def timed(run, runs):
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        run()
        seconds.append(time.perf_counter() - start)
    return statistics.median(seconds), seconds


def loop(paths):
    rows = 0
    for p in paths:
        rows += len(zuved.read_dataframe(p))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--worker-threads", type=int, default=1)
    parser.add_argument("--blocksize", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--read-threads", type=int, default=0,
                        help="threads of each partition's read (default: the cores shared out)")
    parser.add_argument("--no-compute", action="store_true")
    parser.add_argument("paths", nargs="+")
    a = parser.parse_args()
    paths = a.paths
    cores = len(os.sched_getaffinity(0))
    # Each partition's read uses its share of the cores.
    threads = a.read_threads or max(1, cores // (a.workers * a.worker_threads))
    out = {"databases": len(paths), "workers": a.workers, "worker_threads": a.worker_threads,
           "blocksize": a.blocksize, "cores": cores, "threads_per_read": threads,
           "rows": loop(paths[:1]) * len(paths)}
    out["loop"], out["loop_runs"] = timed(lambda: loop(paths), a.runs)
    with LocalCluster(n_workers=a.workers, threads_per_worker=a.worker_threads, processes=True,
                      dashboard_address=":0", silence_logs=40) as cluster, Client(cluster) as client:
        client.run(lambda: __import__("zuved.dask"))  # the workers' imports are not timed

        def frame():
            return zuved.dask.read_dataframe(paths, threads=threads, blocksize=a.blocksize)

        def persist():
            persisted = frame().persist()
            wait(persisted)
            del persisted

        out["persist"], out["persist_runs"] = timed(persist, a.runs)
        out["speedup_persist"] = out["loop"] / out["persist"]
        if not a.no_compute:
            out["compute"], out["compute_runs"] = timed(lambda: len(frame().compute()), 1)
            out["speedup_compute"] = out["loop"] / out["compute"]
    json.dump(out, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
