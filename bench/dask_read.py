"""Times reading databases one after another with zuved.read_dataframe
against zuved.dask.read_dataframe on a LocalCluster of worker processes,
and prints the figures as JSON.

    dask_read.py WORKERS RUNS DBA...

The loop frees each frame before reading the next. On the cluster, the
frame is persisted and waited for (the partitions held by the workers,
nothing sent back), and once computed (every row sent back to this
process as one pandas frame). The cluster is started before the timing.
"""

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
    workers, runs, paths = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    cores = len(os.sched_getaffinity(0))
    # Each worker's reads use its share of the cores.
    threads = max(1, cores // workers)
    out = {"databases": len(paths), "workers": workers, "cores": cores,
           "threads_per_read": threads, "rows": loop(paths[:1]) * len(paths)}
    out["loop"], out["loop_runs"] = timed(lambda: loop(paths), runs)
    with LocalCluster(n_workers=workers, threads_per_worker=2, processes=True,
                      dashboard_address=":0", silence_logs=40) as cluster, Client(cluster) as client:
        client.run(lambda: __import__("zuved.dask"))  # the workers' imports are not timed

        def persist():
            frame = zuved.dask.read_dataframe(paths, threads=threads).persist()
            wait(frame)
            del frame

        def compute():
            return len(zuved.dask.read_dataframe(paths, threads=threads).compute())

        out["persist"], out["persist_runs"] = timed(persist, runs)
        out["compute"], out["compute_runs"] = timed(compute, 1)
    out["speedup_persist"] = out["loop"] / out["persist"]
    out["speedup_compute"] = out["loop"] / out["compute"]
    json.dump(out, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
