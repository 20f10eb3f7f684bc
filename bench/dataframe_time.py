"""Times zuved.read_dataframe of one database in this process (the read
alone: no interpreter start, no import) at several thread counts, checks
that every count gives the frame of one thread, and prints a Markdown
table of the medians.

    dataframe_time.py RUNS BENCH.DBA
"""

import os
import statistics
import sys
import time

import pandas as pd

import zuved


def median_seconds(path, threads, runs):
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        frame = zuved.read_dataframe(path, threads=threads)
        seconds.append(time.perf_counter() - start)
        del frame
    return statistics.median(seconds), min(seconds)


def main():
    runs, path = int(sys.argv[1]), sys.argv[2]
    cores = len(os.sched_getaffinity(0))
    one = zuved.read_dataframe(path, threads=1)
    counts = sorted({1, 2, 4, 8, cores})
    print(f"{len(one):,} records; {cores} cores; medians and fastest of {runs} reads each")
    print()
    print("| threads | median s | fastest s |")
    print("|---|---:|---:|")
    for n in counts + [None]:
        if n is not None and n > 1:
            pd.testing.assert_frame_equal(zuved.read_dataframe(path, threads=n), one)
        median, fastest = median_seconds(path, n, runs)
        print(f"| {n or f'default ({cores})'} | {median:.3f} | {fastest:.3f} |")


if __name__ == "__main__":
    main()
