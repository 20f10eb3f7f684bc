"""Turns the columns the extension module collected into a DataFrame."""

import numpy as np
import pandas as pd


def series(name, role, data, extra, index, choices_as_text=False):
    if role == "integer":
        values = pd.arrays.IntegerArray(data, extra, copy=False)
    elif role == "choice" and choices_as_text:
        # Code -1 (no choice) takes the last entry, None.
        texts = np.empty(len(extra) + 1, dtype=object)
        texts[:-1] = extra
        values = texts[data]
    elif role == "choice":
        values = pd.Categorical.from_codes(data, categories=extra)
    elif role == "date":
        values = data.view("M8[ns]")
    else:
        values = data
    return pd.Series(values, index=index, name=name, copy=False)


def dataframe(names, columns, rows, start=0, choices_as_text=False):
    """A DataFrame of ``rows`` rows, one column per (role, data, extra), its
    index running from ``start``."""
    index = pd.RangeIndex(start, start + rows)
    built = {}
    # Taken one at a time, so that each column's buffers belong to pandas
    # alone as soon as it has them. The names are unique: a column asked
    # for twice is refused.
    columns.reverse()
    for name in names:
        role, data, extra = columns.pop()
        built[name] = series(name, role, data, extra, index, choices_as_text)
        del data, extra
    return pd.DataFrame(built, index=index, copy=False)


def _ascii_lower(name):
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in name)


def set_index(frame, index_col):
    """``frame`` with the column ``index_col`` (a name, matched as columns
    are, or a position among the frame's columns) as its index."""
    names = list(frame.columns)
    if isinstance(index_col, str):
        if index_col in names:
            column = index_col
        else:
            folded = [n for n in names if _ascii_lower(n) == _ascii_lower(index_col)]
            if len(folded) != 1:
                raise ValueError(f'index_col: no column named "{index_col}" among the columns '
                                 "read" if not folded else
                                 f'index_col: "{index_col}" matches the columns '
                                 + " and ".join(f'"{n}"' for n in folded) + " only by case")
            column = folded[0]
    else:
        if not 0 <= index_col < len(names):
            raise ValueError(f"index_col must be from 0 to {len(names) - 1}, not {index_col}")
        column = names[index_col]
    return frame.set_index(column)
