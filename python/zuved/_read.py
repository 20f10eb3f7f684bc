"""The reading functions: a database into one DataFrame or into pieces, its
description, and its check."""

import json

from . import _arguments as arg
from . import _frame
from ._chunks import ChunkReader
from ._filter import the_filter
from ._reader import open as _open
from ._zuved import DEFAULT_CENTURY_PIVOT, check_json


def read_dataframe(path, *, encoding="cp437", columns=None, usecols=None, limit=None,
                   nrows=None, skiprows=None, index_col=None, chunksize=None, iterator=False,
                   dates="iso", convert_dates=True, date_order="mdy",
                   century_pivot=DEFAULT_CENTURY_PIVOT, invalid_dates="raise",
                   convert_categoricals=True, on_damaged="raise", threads=None, lenient=False,
                   empty_as_null=False):
    """Reads a database into a pandas DataFrame, one column per field.

    Parameters
    ----------
    path : str or os.PathLike
        The definition file (``CUST.DBA``); the data file, the same name with
        the extension "dbm", is found beside it, ignoring case.
    encoding : str, default "cp437"
        The code page of the text: "cp437", any single-byte code page by
        iconv's name ("cp850", "IBM865") or Python's ("latin-1"), or "raw"
        (bytes kept, those that are not UTF-8 as lone surrogates).
    columns : list of str, optional
        Only these columns, in this order (a name matches exactly, else the
        one column it matches ignoring ASCII case); None for all.
    usecols : list of str, optional
        The same as ``columns``, as pandas names it; give one of the two.
    limit, nrows : int, optional
        At most this many records (one of the two).
    skiprows : int, optional
        Records to pass over first (not read into the frame, but checked as
        any read is).
    index_col : str or int, optional
        A column (by name, or by its position among the columns read) as
        the frame's index.
    chunksize : int, optional
        Read in pieces of this many records: returns a :class:`ChunkReader`
        whose pieces' index runs on from piece to piece, with one piece in
        memory at a time.
    iterator : bool, default False
        Return a :class:`ChunkReader` (``.read(n)``, ``.get_chunk(n)``).
    dates : {"iso", "text"}, default "iso"
        "iso": date columns become datetime64[ns] (NaT where empty) and time
        columns ``datetime.time``; "text": both stay as the database shows
        them ("12/10/85", "09:30:00").
    convert_dates : bool, default True
        False is ``dates="text"``.
    date_order : {"mdy", "dmy", "ymd"}, default "mdy"
        The order the dates were kept in.
    century_pivot : int, default 50
        A two-digit year below it is 20YY, any other 19YY.
    invalid_dates : {"raise", "nat"}, default "raise"
        "raise": a date that is not a calendar date, or a time that is not a
        time of the day, raises InvalidDateError; "nat": it becomes NaT
        (None for a time), counted in a RuntimeWarning.
    convert_categoricals : bool, default True
        False: choice columns hold their texts as ``str`` rather than a
        Categorical.
    on_damaged : {"raise", "stop"}, default "raise"
        "raise": a damaged record, a data file that shrank while it was
        read, or reading that stopped before the end of the data file where
        there is no end mark, raises DamagedRecordError; "stop": the records
        before it are returned, with a RuntimeWarning.
    threads : int, optional
        How many threads read the data file at once (default: one per core
        this process may run on). A read with a ``limit``, and one that does
        not begin at the first record (after ``skiprows``, or a piece after
        the first), is read on one thread.
    lenient : bool, default False
        True: a definition file whose field classes the filter refuses is
        read with them as 0, in memory, with a RuntimeWarning naming them.
    empty_as_null : bool, default False
        True: an empty text and a digit string that holds no digit (its
        layout of blanks) are None, as empty numbers, dates and choices are;
        by default they are "" and the layout.

    Returns
    -------
    pandas.DataFrame or ChunkReader
        The frame; integers Int32 (<NA> where empty), floats float64 with
        their value (a 4-byte float as its shortest decimal, as in every
        output), text and digit strings str, choices
        Categorical over the field's choice texts in their order, dates
        datetime64[ns], times ``datetime.time``. ``attrs["zuved"]`` is what
        :func:`read_meta` gives. With ``chunksize`` or ``iterator``, a
        :class:`ChunkReader` of such frames.

    Raises
    ------
    zuved.OpenError
        The database cannot be opened (a subclass says why).
    zuved.DamagedRecordError
        A record cannot be read, with ``on_damaged="raise"``.
    zuved.InvalidDateError
        A date or time that is none, with ``invalid_dates="raise"``.
    TypeError, ValueError
        An argument of the wrong type or out of range: a single name for
        ``columns``, a column named twice, two keywords for one thing.

    Examples
    --------
    >>> frame = zuved.read_dataframe("CUST.DBA")
    >>> frame
            Customer  Orders  Balance      Since   Status
    0   Ada Lovelace      12  1520.75 1985-12-10   Active
    1  Blaise Pascal       3   -42.10 1998-03-01  On hold
    2   Grace Hopper    <NA>    99.99        NaT      NaN
    >>> frame.attrs["zuved"]["records"]
    3
    >>> zuved.read_dataframe("CUST.DBA", usecols=["Customer", "Orders"],
    ...                      index_col="Customer")  # doctest: +NORMALIZE_WHITESPACE
                   Orders
    Customer
    Ada Lovelace       12
    Blaise Pascal       3
    Grace Hopper     <NA>
    >>> for piece in zuved.read_dataframe("CUST.DBA", chunksize=2, columns=["Orders"]):
    ...     print(piece)
       Orders
    0      12
    1       3
       Orders
    2    <NA>
    """
    columns = arg.one_of("columns", "usecols",
                         (arg.columns(columns), arg.columns(usecols, "usecols")))
    limit = arg.one_of("limit", "nrows", (arg.count("limit", limit), arg.count("nrows", nrows)))
    skiprows = arg.count("skiprows", skiprows)
    if chunksize is not None:
        chunksize = arg.whole("chunksize", chunksize, 1, 2**64 - 1)
    if index_col is not None and not isinstance(index_col, str):
        index_col = arg.whole("index_col", index_col, 0)
    if not arg.flag("convert_dates", convert_dates):
        dates = "text"
    choices_as_text = not arg.flag("convert_categoricals", convert_categoricals)
    pieces = arg.flag("iterator", iterator) or chunksize is not None
    db = _open(path, encoding=encoding, dates=dates, date_order=date_order,
               century_pivot=century_pivot, invalid_dates=invalid_dates, on_damaged=on_damaged,
               threads=threads, lenient=lenient, empty_as_null=empty_as_null)
    try:
        reader = ChunkReader(db, columns=columns, chunksize=chunksize, nrows=limit,
                             skiprows=skiprows, index_col=index_col,
                             choices_as_text=choices_as_text) if pieces else None
    except BaseException:
        db.close()
        raise
    if reader is not None:
        return reader
    with db:
        if index_col is not None:
            # Refused before the records are read, on a frame of none.
            empty = db._read(columns, 0)
            _frame.set_index(_frame.dataframe(empty["names"], empty["columns"], 0), index_col)
        if skiprows:
            db._read(columns=[], limit=skiprows)
        whole = not skiprows and limit is None
        result = db._read(columns, limit)
        frame = _frame.dataframe(result["names"], result["columns"], result["rows"], 0,
                                 choices_as_text)
        frame.attrs["zuved"] = db.describe(result["rows"] if whole else None)
    if index_col is not None:
        frame = _frame.set_index(frame, index_col)
    return frame


def read_meta(path, *, encoding="cp437", lenient=False):
    """Describes a database without reading its records into a DataFrame.

    Parameters
    ----------
    path : str or os.PathLike
        The definition file.
    encoding : str, default "cp437"
        The code page of the names and texts, as for :func:`read_dataframe`.
    lenient : bool, default False
        As for :func:`read_dataframe`.

    Returns
    -------
    dict
        ``columns``: one dict per column (``name``; ``kind`` one of integer,
        float, text, digits, choice, date, time, empty; ``value_kind`` as the
        filter delivers it; ``width`` the display width; ``decimals`` for
        floats; ``data_length``; ``field_type``; ``digits`` the layout of a
        digit string, ``{"format": "plain"|"dashed"|"phone"|"mask"|"none",
        "mask": ...}``; ``choices`` the texts of a choice column's list in
        the definition file, in their order, None for other columns);
        ``record_length``; ``data_file_size``; ``record_slots`` (records the
        data file has room for, deleted ones included); ``records`` (the live
        records a read delivers); ``definition_path`` and ``data_path`` as
        resolved; ``encoding`` the code page; ``filter`` the filter's name.

    Raises
    ------
    zuved.OpenError
        The database cannot be opened (a subclass says why).

    Examples
    --------
    >>> meta = zuved.read_meta("CUST.DBA")
    >>> meta["records"], meta["encoding"]
    (3, 'cp437')
    >>> [(c["name"], c["kind"]) for c in meta["columns"]]
    [('Customer', 'text'), ('Orders', 'integer'), ('Balance', 'float'), ('Since', 'date'), ('Status', 'choice')]
    >>> meta["columns"][4]["choices"]
    ['Active', 'On hold', 'Closed']
    """
    with _open(path, encoding=encoding, dates="text", on_damaged="stop",
               lenient=lenient) as db:
        return db.describe()


def check(path, *, encoding="cp437"):
    """Checks a database's two files, as ``zuved check`` does.

    Parameters
    ----------
    path : str or os.PathLike
        The definition file.
    encoding : str, default "cp437"
        The code page the names are shown in, as ``--encoding``.

    Returns
    -------
    dict
        The object ``zuved check --json`` prints for the database, as dicts
        and lists: ``database``, ``verdict`` ("sound", "problems" or
        "unreadable"), ``definition``, ``data``, ``library``, ``codePage``
        and ``findings`` (each with a stable ``key``, its ``severity`` and
        ``message``); an unreadable one has ``error`` in their place.

    Raises
    ------
    zuved.FilterError
        The filter library cannot be used.

    Examples
    --------
    >>> report = zuved.check("CUST.DBA")
    >>> report["verdict"], report["data"]["live"], report["findings"]
    ('sound', 3, [])
    """
    path = arg.path("path", path)
    return json.loads(check_json(the_filter(), path, arg.code_page(encoding)))
