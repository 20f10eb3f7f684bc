"""Many databases as one Dask DataFrame.

>>> import zuved.dask
>>> frame = zuved.dask.read_dataframe("sales/*.DBA", include_path_column=True)
>>> frame.groupby("path").size().compute()

Each database is one partition, and a large one a partition per range of
record slots (``blocksize`` records each, cut where records begin). The
columns and their types come from the definition files alone: no record is
read to plan the frame. Every task is a plain function of picklable
arguments, so the frame computes on the threads of this process or on a
``dask.distributed`` cluster alike.

``import zuved`` does not import this module, nor Dask.
"""

import glob as _glob
import os as _os
import warnings as _warnings

import dask as _dask
import dask.dataframe as _dd
import pandas as _pd

import zuved as _zuved
from zuved import _arguments as _arg
from zuved import _frame
from zuved._zuved import DEFAULT_CENTURY_PIVOT as _DEFAULT_CENTURY_PIVOT

__all__ = ["read_dataframe"]

def read_dataframe(paths, *, columns=None, union=False, include_path_column=False,
                   on_damaged="raise", blocksize="64MiB", encoding="cp437", dates="iso",
                   date_order="mdy", century_pivot=_DEFAULT_CENTURY_PIVOT, invalid_dates="raise",
                   threads=None, lenient=False):
    """Reads databases into one Dask DataFrame, in the order given.

    Parameters
    ----------
    paths : str, path or list of them
        Definition files; a str with ``*``, ``?`` or ``[`` is a glob, its
        matches taken in sorted order.
    columns : list of str, optional
        Only these columns, in this order, of every database; with
        ``union``, of any: a database without one holds nulls in it.
    union : bool, default False
        False: databases whose columns differ (names, order, types or a
        choice field's texts) are refused, naming both. True: the columns
        of all of them, in the order first met; a database without a column
        holds nulls in it, and a choice column's categories are those of
        every database.
    include_path_column : bool or str, default False
        True (a column "path") or a name: adds a categorical column of the
        definition file each row comes from, its categories the paths.
    on_damaged : {"raise", "stop"}, default "raise"
        As for :func:`zuved.read_dataframe`: "stop" keeps the rows before
        the damage, and no row after it, of that database.
    blocksize : int or str, default "64MiB"
        About this many bytes of the data file per partition, as
        ``dask.dataframe.read_csv`` takes it: an integer, or a string such
        as ``"64MiB"`` or ``"100MB"``. A database is cut where records
        begin into the nearest whole number of ranges, at least one.
    encoding, dates, date_order, century_pivot, invalid_dates, threads, lenient
        As for :func:`zuved.read_dataframe`; ``threads`` are those of each
        partition's read (by default the cores of the worker).

    Returns
    -------
    dask.dataframe.DataFrame
        One partition per range, divisions unknown. The index runs from 0
        in each database as in its pandas frame, so the computed frame is
        ``pandas.concat`` of the databases' :func:`zuved.read_dataframe`
        frames. A partition's index counts the rows of the ranges before
        it: computing one partition reads those ranges too.

    Raises
    ------
    ValueError
        Databases whose columns differ, without ``union``; a column that is
        of other types in two databases, with it; no paths.
    zuved.Error
        When opening a database fails (while planning), or reading it
        (while computing), as :func:`zuved.read_dataframe` raises it. A
        count of dates that are not ones counts those of the partition.

    Examples
    --------
    >>> from dask.distributed import Client, LocalCluster
    >>> with LocalCluster(n_workers=4) as cluster, Client(cluster):
    ...     frame = zuved.dask.read_dataframe(["A.DBA", "B.DBA"]).compute()
    """
    paths = _expand(paths)
    blocksize = _blocksize(blocksize)
    options = {"encoding": encoding, "dates": dates, "date_order": date_order,
               "century_pivot": century_pivot, "invalid_dates": invalid_dates,
               "on_damaged": on_damaged, "threads": threads, "lenient": lenient}
    columns = _arg.columns(columns)
    path_column = _path_column_name(include_path_column)
    if union and columns is not None:
        # Each database reads the named columns it has; the others are nulls.
        plans = [_plan(path, options, None, blocksize) for path in paths]
        meta = _unify([_held(plan, columns) for plan in plans], columns)
    else:
        plans = [_plan(path, options, columns, blocksize) for path in paths]
        meta = _unify(plans) if union else _same(plans)
    if path_column is not None:
        if path_column in meta.columns:
            raise ValueError(f'include_path_column: the databases have a column "{path_column}"; '
                             "name the path column otherwise")
        meta[path_column] = _pd.Categorical([], categories=list(dict.fromkeys(paths)))
    partitions = []
    for plan in plans:
        held = columns if plan.columns is None else plan.columns
        partitions.extend(_partitions(plan, options, held, meta, path_column))
    return _dd.from_delayed(partitions, meta=meta, verify_meta=False, prefix="zuved-read")


def _expand(paths):
    if isinstance(paths, (str, bytes)) or hasattr(paths, "__fspath__"):
        paths = [paths]
    out = []
    for p in paths:
        p = _os.fsdecode(_arg.path("paths", p))
        if _glob.has_magic(p):
            found = sorted(_glob.glob(p))
            if not found:
                raise _zuved.CannotOpenFileError(f"{p}: no file matches", p)
            out.extend(found)
        else:
            out.append(p)
    if not out:
        raise ValueError("paths: no database named")
    return out


def _blocksize(blocksize):
    """Bytes per partition, from an integer or a text that Dask reads."""
    if isinstance(blocksize, str):
        try:
            blocksize = _dask.utils.parse_bytes(blocksize)
        except (ValueError, TypeError):
            raise ValueError(f'blocksize: "{blocksize}" is no size in bytes '
                             '(such as 1000000, "64MiB" or "100MB")') from None
    return _arg.whole("blocksize", blocksize, 1)


def _path_column_name(include):
    if include is True:
        return "path"
    if include is False or include is None:
        return None
    return _arg.text("include_path_column", include)


class _Plan:
    """One database: its columns as an empty frame, and its ranges."""

    columns = None  # the columns named that it has, when union reads others

    def __init__(self, path, meta, ranges, identity):
        self.path = path
        self.meta = meta
        self.ranges = ranges  # (first record slot, slots or None for the rest)
        # The database as planned: every partition's open must find it, and
        # the tasks' keys change with it.
        self.identity = identity


def _plan(path, options, columns, blocksize):
    with _zuved.open(path, **options) as db:
        # A read of no record: the columns and their types, exactly.
        meta = db.to_dataframe(columns=columns, limit=0)
        ranges = db._database().plan_ranges(blocksize)
        identity = db._database().identity()
    return _Plan(path, meta, ranges, identity)


def _describe(meta):
    return [(name, str(dtype)) for name, dtype in meta.dtypes.items()]


def _same(plans):
    """The one set of columns of every database, or a refusal naming two
    that differ."""
    first = plans[0]
    for plan in plans[1:]:
        if list(plan.meta.columns) != list(first.meta.columns):
            raise ValueError(f"{first.path} and {plan.path} have different columns: "
                             f"{list(first.meta.columns)} and {list(plan.meta.columns)} "
                             "(union=True reads all of them)")
        for name in first.meta.columns:
            a, b = first.meta[name].dtype, plan.meta[name].dtype
            if a != b:
                raise ValueError(f'column "{name}" is {_type_text(a)} in {first.path} and '
                                 f"{_type_text(b)} in {plan.path} (union=True reads both where "
                                 "only the choices differ)")
    return first.meta.copy()


def _type_text(dtype):
    if isinstance(dtype, _pd.CategoricalDtype):
        return f"a choice of {list(dtype.categories)}"
    return str(dtype)


_ASCII_LOWER = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")


def _held(plan, wanted):
    """The plan narrowed to those of the wanted columns its database has,
    matched as a read matches them: exactly, else the one column that
    matches ignoring ASCII case. ``columns`` are the names asked for (what
    its reads are given), ``names`` the columns they found."""
    every = list(plan.meta.columns)
    plan.columns, plan.names = [], []
    for asked in wanted:
        folded = asked.translate(_ASCII_LOWER)
        found = [n for n in every if n == asked] or [
            n for n in every if n.translate(_ASCII_LOWER) == folded]
        if len(found) > 1:
            shown = ", ".join(f'"{n}"' for n in found)
            raise ValueError(f'"{asked}" matches the columns {shown} of {plan.path} only by '
                             "case; name one exactly")
        if found and found[0] in plan.names:
            raise ValueError(f'columns names "{found[0]}" twice')
        if found:
            plan.columns.append(asked)
            plan.names.append(found[0])
    plan.meta = plan.meta[plan.names]
    return plan


def _unify(plans, wanted=None):
    """Every database's columns in the order first met (or in the order of
    the wanted ones, each found in some database); a choice column's
    categories joined in the order first met."""
    columns, seen_in = {}, {}
    for plan in plans:
        for name in plan.meta.columns:
            series = plan.meta[name]
            if name not in columns:
                columns[name], seen_in[name] = series, plan.path
                continue
            held = columns[name]
            both_choices = (isinstance(held.dtype, _pd.CategoricalDtype) and
                            isinstance(series.dtype, _pd.CategoricalDtype))
            if both_choices:
                categories = list(held.cat.categories)
                categories += [c for c in series.cat.categories if c not in set(categories)]
                columns[name] = held.cat.set_categories(categories)
            elif held.dtype != series.dtype:
                raise ValueError(f'column "{name}" is {_type_text(held.dtype)} in '
                                 f"{seen_in[name]} and {_type_text(series.dtype)} in {plan.path}")
    if wanted is not None:
        order = {}
        for plan in plans:
            for asked, name in zip(plan.columns, plan.names):
                order.setdefault(name, wanted.index(asked))
        for name in wanted:
            if name not in (w for p in plans for w in p.columns):
                raise ValueError(f'no column named "{name}" in any of the databases')
        columns = dict(sorted(columns.items(), key=lambda item: order[item[0]]))
    return _pd.DataFrame(columns)


def _partitions(plan, options, columns, meta, path_column):
    """The delayed partitions of one database: each range read on its own,
    then told the rows, and whether the table's read ended, before it."""
    before = (0, False)
    out = []
    for first, slots in plan.ranges:
        key = _dask.base.tokenize(plan.path, plan.identity, options, columns, first, slots)
        piece = _dask.delayed(_read_range, pure=True)(
            plan.path, plan.identity, options, columns, first, slots,
            dask_key_name=f"zuved-range-{key}")
        out.append(_dask.delayed(_finish, pure=True)(
            piece, before, plan.path, plan.identity, options, columns, first, slots, meta,
            path_column, dask_key_name=f"zuved-part-{key}"))
        before = _dask.delayed(_after, pure=True)(before, piece,
                                                  dask_key_name=f"zuved-after-{key}")
    return out


def _read_range(path, identity, options, columns, first, slots, rows_before=0, check=False):
    """A range of the database's record slots as a frame, and what the read
    came to: the rows, whether the table's read ended in the range, and
    whether it has anything to tell (said once the rows before are known)."""
    with _warnings.catch_warnings():
        # The lenient open's warning was given when the frame was planned.
        _warnings.simplefilter("ignore")
        db = _zuved.open(path, **options)
    with db:
        # The database planned, or DatabaseChangedError.
        db._database().require_same(identity)
        result = db._read(columns, first_record=first, record_slots=slots,
                          rows_before=rows_before, check=check)
    frame = _frame.dataframe(result["names"], result["columns"], result["rows"], rows_before)
    told = any(result[k] for k in ("shortfall", "end_mark_warning", "unmapped", "invalid_dates",
                                        "invalid_times"))
    return frame, {"rows": result["rows"], "ended": result["ended_table"], "told": told}


def _after(before, piece):
    rows, ended = before
    outcome = piece[1]
    return rows + outcome["rows"], ended or outcome["ended"]


def _finish(piece, before, path, identity, options, columns, first, slots, meta, path_column):
    frame, outcome = piece
    rows_before, ended = before
    if ended:
        # The table's read ended in an earlier range: nothing here is read.
        frame = frame.iloc[:0]
    elif outcome["told"]:
        # Read again knowing the rows before, to raise or warn as the whole
        # database's read does.
        frame, _ = _read_range(path, identity, options, columns, first, slots, rows_before,
                               check=True)
    else:
        frame.index = _pd.RangeIndex(rows_before, rows_before + len(frame))
    return _conform(frame, meta, path, path_column)


def _conform(frame, meta, path, path_column):
    """The partition in the frame's columns: nulls in a column its database
    lacks, a choice column over the frame's categories (and any text a
    record held beyond them), and the path."""
    for name in meta.columns:
        if name == path_column:
            continue
        want = meta[name].dtype
        if name not in frame.columns:
            frame[name] = _nulls(want, frame.index)
        elif isinstance(want, _pd.CategoricalDtype) and frame[name].dtype != want:
            have = frame[name].cat.categories
            known = set(want.categories)
            frame[name] = frame[name].cat.set_categories(
                list(want.categories) + [c for c in have if c not in known])
    if path_column is not None:
        frame[path_column] = _pd.Categorical([path] * len(frame),
                                             categories=meta[path_column].cat.categories)
    if list(frame.columns) != list(meta.columns):
        frame = frame[list(meta.columns)]  # a copy: only where a database lacks columns
    return frame


def _nulls(dtype, index):
    if dtype == object:
        return _pd.Series([None] * len(index), index=index, dtype=object)
    return _pd.Series(_pd.array([None] * len(index), dtype=dtype), index=index)
