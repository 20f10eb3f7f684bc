"""Reads the benchmark table one way. With --measure it reports, as JSON,
the time of the read alone, the DataFrame's own size and the peak memory
the read added; without, it only reads (what hyperfine times).

    python_read.py zuved BENCH.DBA [--measure]
    python_read.py read_csv bench.csv [--measure]
"""

import json
import resource
import sys
import time

import pandas as pd

import zuved


def peak_bytes():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def main():
    how, path = sys.argv[1], sys.argv[2]
    before = peak_bytes()
    start = time.perf_counter()
    if how == "zuved":
        frame = zuved.read_dataframe(path)
    elif how == "read_csv":
        frame = pd.read_csv(path)
    else:
        raise SystemExit(f"unknown way {how!r}")
    seconds = time.perf_counter() - start
    if "--measure" not in sys.argv[3:]:
        return
    frame_bytes = int(frame.memory_usage(deep=True).sum())
    added = peak_bytes() - before
    json.dump({"how": how, "rows": len(frame), "seconds": seconds, "frame_bytes": frame_bytes,
               "peak_added_bytes": added, "peak_ratio": added / frame_bytes}, sys.stdout)
    print()


if __name__ == "__main__":
    main()
