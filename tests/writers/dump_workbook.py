"""Prints a workbook as JSON, read back with openpyxl: per sheet its name,
frozen cell, autofilter range, column widths, which header cells are bold,
and every cell with its type, value and number format."""
import datetime
import json
import re
import sys

import openpyxl

ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")


def unescape(text):
    # A workbook's text escapes characters it cannot hold as _xHHHH_; the
    # reader leaves inline texts as they are stored.
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)


def cell(c):
    v = c.value
    if v is None:
        return None
    if isinstance(v, bool):
        raise SystemExit(f"unexpected boolean cell {c.coordinate}")
    if isinstance(v, datetime.datetime):
        if v.time() != datetime.time(0):
            raise SystemExit(f"date cell {c.coordinate} holds a time of day")
        return {"t": "date", "v": v.date().isoformat(), "f": c.number_format}
    if isinstance(v, datetime.time):
        return {"t": "time", "v": v.strftime("%H:%M:%S"), "f": c.number_format}
    if isinstance(v, (int, float)):
        return {"t": "n", "v": v, "f": c.number_format}
    if c.data_type == "f":
        return {"t": "formula", "v": v}
    return {"t": "s", "v": unescape(v), "f": c.number_format}


def sheet(ws):
    rows = [[cell(c) for c in row] for row in ws.iter_rows()]
    header = next(ws.iter_rows(max_row=1), ())
    widths = [ws.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width
              for i in range(ws.max_column)]
    return {
        "name": ws.title,
        "freeze": ws.freeze_panes,
        "filter": ws.auto_filter.ref,
        "widths": widths,
        "bold": [bool(c.font.b) for c in header],
        "rows": rows,
    }


book = openpyxl.load_workbook(sys.argv[1])
json.dump({"sheets": [sheet(ws) for ws in book.worksheets]}, sys.stdout)
