#!/usr/bin/env python3
"""Writes the rows of the benchmark table as CSV, in the text forms that
`zuved export` prints, for `zuved make` with bench/bench_table.schema.json.

    bench/table_rows.py ROWS > rows.csv

Every 1000th record is deleted, and an end record closes the table. The
values come from a fixed seed, so every run makes the same table.
"""
import csv
import random
import sys

FIRST = ["Ada", "Grace", "Alan", "Edsger", "Barbara", "Donald", "Ken", "Margaret",
         "John", "Frances", "Niklaus", "Radia"]
LAST = ["Lovelace", "Hopper", "Turing", "Dijkstra", "Liskov", "Knuth", "Thompson",
        "Hamilton", "Backus", "Allen", "Wirth", "Perlman"]
CITIES = ["London", "New York", "Zurich", "Oslo", "San Francisco", "Lisbon", "Kyoto",
          "Buenos Aires", "Cape Town", "Reykjavik"]
STATUS = ["open", "shipped", "on hold", "returned", ""]


def name(rng):
    first, last = rng.choice(FIRST), rng.choice(LAST)
    r = rng.random()
    if r < 0.05:
        return f"{last}, {first}"          # needs quoting in CSV
    if r < 0.08:
        return f'{first} "{last[:4]}" {last}'
    return f"{first} {last}"


def row(rng, n):
    code = "" if n % 97 == 0 else str(rng.randint(-32767, 32767))
    phone = "".join(rng.choice("0123456789") for _ in range(10))
    return [
        str(n),
        code,
        str(rng.randint(0, 127)),
        name(rng),
        rng.choice(CITIES),
        f"({phone[:3]})-{phone[3:6]}-{phone[6:]}",
        f"{rng.randint(0, 99999):05d}",
        f"{rng.randint(0, 9999999) / 100:.2f}",
        f"{rng.randint(0, 999999) / 1000000:.6f}",
        f"{rng.randint(1, 12):02d}/{rng.randint(1, 28):02d}/{rng.randint(0, 99):02d}",
        f"{rng.randint(0, 23):02d}:{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d}",
        rng.choice(STATUS),
    ]


def main():
    rows = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
    rng = random.Random(20261222)
    out = csv.writer(sys.stdout, lineterminator="\r\n")
    out.writerow(["_status", "ID", "CODE", "QTY", "NAME", "CITY", "PHONE", "ZIP", "PRICE",
                  "RATIO", "DAY", "CLOCK", "STATUS"])
    for n in range(1, rows + 1):
        out.writerow(["1" if n % 1000 == 0 else ""] + row(rng, n))
    # The end record; a float has no empty form, so its floats are 0.
    out.writerow(["16", "", "", "", "", "", "", "", "0.00", "0.000000", "", "", ""])


if __name__ == "__main__":
    main()
