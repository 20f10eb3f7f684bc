"""Turns the columns the extension module collected into a DataFrame."""

import numpy as np
import pandas as pd


def series(name, role, data, extra, index):
    if role == "integer":
        values = pd.arrays.IntegerArray(data, extra, copy=False)
    elif role == "choice":
        values = pd.Categorical.from_codes(data, categories=extra)
    elif role == "date":
        values = data.view("M8[ns]")
    else:
        values = data
    return pd.Series(values, index=index, name=name, copy=False)


def dataframe(names, columns, rows, start=0):
    """A DataFrame of ``rows`` rows, one column per (role, data, extra), its
    index running from ``start``."""
    index = pd.RangeIndex(start, start + rows)
    built = []
    # Taken one at a time, so that each column's buffers belong to pandas
    # alone as soon as it has them.
    columns.reverse()
    for name in names:
        role, data, extra = columns.pop()
        built.append(series(name, role, data, extra, index))
        del data, extra
    if len(set(names)) == len(names):
        return pd.DataFrame(dict(zip(names, built)), index=index, copy=False)
    # A column asked for twice.
    return pd.concat(built, axis=1) if built else pd.DataFrame(index=index)

