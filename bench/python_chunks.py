"""Reads the benchmark table in pieces (or whole) and reports, as JSON, the
records read, the time and the peak memory the read added, with the size
of the largest frame held at once.

    python_chunks.py BENCH.DBA 50000     # pieces of 50,000 records
    python_chunks.py BENCH.DBA whole     # one read_dataframe
"""

import json
import resource
import sys
import time

import zuved


def peak_bytes():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def main():
    path, how = sys.argv[1], sys.argv[2]
    before = peak_bytes()
    start = time.perf_counter()
    records = largest = pieces = 0
    if how == "whole":
        frame = zuved.read_dataframe(path)
        records, largest, pieces = len(frame), int(frame.memory_usage(deep=True).sum()), 1
        del frame
    else:
        for piece in zuved.read_dataframe(path, chunksize=int(how)):
            records += len(piece)
            pieces += 1
            largest = max(largest, int(piece.memory_usage(deep=True).sum()))
            del piece
    seconds = time.perf_counter() - start
    json.dump({"how": how, "records": records, "pieces": pieces, "seconds": seconds,
               "largest_frame_bytes": largest, "peak_added_bytes": peak_bytes() - before},
              sys.stdout)
    print()


if __name__ == "__main__":
    main()
