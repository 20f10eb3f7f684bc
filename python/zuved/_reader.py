"""An open database: the reader that :func:`zuved.open` and
:func:`zuved.open_bytes` give, and what every read of it checks."""

from . import _arguments as arg
from . import _frame
from ._caller import warn
from ._filter import the_filter
from ._zuved import DEFAULT_CENTURY_PIVOT, Database, ReadOptions
from .errors import DamagedRecordError, InvalidDateError


def _invalid_parts(dates, times):
    """What was not a date or a time, each counted and named apart."""
    parts = []
    if dates:
        parts.append("1 date was not a calendar date" if dates == 1 else
                     f"{dates} dates were not calendar dates")
    if times:
        parts.append("1 time was not a time of the day" if times == 1 else
                     f"{times} times were not times of the day")
    return parts


class Reader:
    """An open database, read from a position onwards.

    Make one with :func:`zuved.open` or :func:`zuved.open_bytes`; it is a
    context manager that closes the database at its end. Iterating gives
    the records from the current position as tuples of Python values
    (int, float, str, ``datetime.date``, ``datetime.time`` or None).

    Attributes
    ----------
    columns : list of str
        The column names, in record order.
    meta : list of dict
        The columns' descriptions, as :func:`zuved.read_meta` gives them.
    definition_path, data_path : str
        Both files, as resolved.

    Examples
    --------
    >>> with zuved.open("CUST.DBA") as db:
    ...     first = next(db)
    ...     at = db.position()
    ...     rest = db.to_dataframe(columns=["Customer"])
    >>> first
    ('Ada Lovelace', 12, 1520.75, datetime.date(1985, 12, 10), 'Active')
    >>> rest
            Customer
    0  Blaise Pascal
    1   Grace Hopper
    """

    def __init__(self, database, name, encoding="cp437", dates="iso",
                 date_order="mdy", century_pivot=DEFAULT_CENTURY_PIVOT, invalid_dates="raise",
                 on_damaged="raise", threads=None, empty_as_null=False):
        arg.text("encoding", encoding)
        arg.choice("dates", dates, ("iso", "text"))
        arg.choice("date_order", date_order, ("mdy", "dmy", "ymd"))
        century_pivot = arg.whole("century_pivot", century_pivot, 0, 100)
        self._threads = 0 if threads is None else arg.whole("threads", threads, 1, 1024)
        arg.choice("invalid_dates", invalid_dates, ("raise", "nat"))
        arg.choice("on_damaged", on_damaged, ("raise", "stop"))
        self._db = database
        self._name = name
        self._info = database.info()
        self._encoding = encoding
        self._dates = dates
        self._date_order = date_order
        self._century_pivot = century_pivot
        self._invalid_dates = invalid_dates
        self._on_damaged = on_damaged
        self._empty_as_null = arg.flag("empty_as_null", empty_as_null)
        self._meta = database.columns(encoding)
        self._records = None  # live records, once counted
        self._closed = False
        self._ended = False

    # -- context manager ---------------------------------------------------
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        """Closes the database; the reader cannot be used afterwards."""
        self._closed = True
        self._db = None

    def _database(self):
        if self._closed:
            raise ValueError("the database is closed")
        return self._db

    @property
    def columns(self):
        """The column names, in record order."""
        return [c["name"] for c in self._meta]

    @property
    def meta(self):
        """The columns' descriptions, as :func:`zuved.read_meta` gives them."""
        return [dict(c) for c in self._meta]

    @property
    def definition_path(self):
        """The definition file, as resolved."""
        return self._info["definition_path"]

    @property
    def data_path(self):
        """The data file, as resolved."""
        return self._info["data_path"]

    def position(self):
        """The position words at which the next read begins.

        Returns
        -------
        tuple of int
            (record position, record count), which :meth:`seek` takes back.
        """
        return self._database().position()

    def seek(self, position):
        """Goes back to a position that :meth:`position` returned.

        Parameters
        ----------
        position : tuple of int
            (record position, record count); ``(0, 0)`` is the first record.

        Raises
        ------
        TypeError, ValueError
            Not such a pair, or a position past the end of the data file.
        """
        try:
            record_pos, record_count = position
        except (TypeError, ValueError):
            raise TypeError("position must be a pair (record position, record count) as "
                            "position() returns it") from None
        record_pos = arg.whole("the record position", record_pos, 0, arg.WORD)
        record_count = arg.whole("the record count", record_count, 0, arg.WORD)
        size = self._info["data_file_size"]
        if record_pos > size:
            raise ValueError(f"position {record_pos} lies past the end of the data file "
                             f"({size} bytes)")
        self._database().seek((record_pos, record_count))
        self._ended = False

    def _read(self, columns=None, limit=None, one_record=False, rows_before=0, check=True,
              empty_as_null=None, first_record=None, record_slots=None, piece_records=0):
        """The read as the extension gives it; ``first_record`` and
        ``record_slots`` read that range of record slots as its part of the
        whole table's read, after ``rows_before`` of its rows. ``check``:
        raise or warn for what it tells (see _check)."""
        options = ReadOptions()
        options.first_record = first_record
        options.record_slots = record_slots
        options.piece_records = piece_records
        options.one_record = one_record
        options.empty_as_null = (self._empty_as_null if empty_as_null is None
                                 else arg.flag("empty_as_null", empty_as_null))
        options.encoding = self._encoding
        options.columns = arg.columns(columns)
        if limit is not None:
            options.limit = arg.whole("limit", limit, 0, 2**64 - 1)
        options.iso_dates = self._dates == "iso"
        options.date_order = self._date_order
        options.century_pivot = int(self._century_pivot)
        options.threads = self._threads
        options.database = self._name
        options.rows_before = rows_before
        result = self._database().read(options)
        if check:
            self._check(result)
        return result

    def _check(self, result):
        """Raises or warns for a read that fell short (a damaged record, a
        data file that shrank, reading that stopped before the end) and for
        values that are not dates or times, as the command reports them."""
        db = self._name
        data = self._info["data_path"] or db
        message = result["shortfall"]
        if message is not None:
            if self._on_damaged == "raise":
                raise DamagedRecordError(message, data)
            warn(message)
        if result["end_mark_warning"] is not None:
            warn(result["end_mark_warning"])
        if result["unmapped"] is not None:
            warn(f"{db}: {result['unmapped']}; name the database's code page with encoding=")
        dates, times = result["invalid_dates"], result["invalid_times"]
        parts = _invalid_parts(dates, times)
        if not parts:
            return
        if self._invalid_dates == "raise":
            them = "it" if dates + times == 1 else "them"
            nulls = " and ".join(n for n, k in (("NaT", dates), ("None", times)) if k)
            raise InvalidDateError(
                f"{db}: {' and '.join(parts)} (invalid_dates=\"nat\" reads {them} as {nulls}, "
                "dates=\"text\" as delivered)", data)
        became = []
        if dates:
            became.append(parts[0] + " and became NaT")
        if times:
            became.append(parts[-1] + " and became None")
        warn(f"{db}: " + "; ".join(became))

    def __iter__(self):
        return self

    def __next__(self):
        if self._ended:
            raise StopIteration
        result = self._read(one_record=True)
        if not result["values"]:
            self._ended = True
            raise StopIteration
        return result["values"]

    def _record_count(self):
        """The live records a read from the first one delivers, counted once
        (a read of no columns that leaves the position where it was)."""
        if self._records is None:
            self._records = self._database().count_records(self._threads)
        return self._records

    def describe(self, records=None):
        """Describes the database, as :func:`zuved.read_meta` does.

        Parameters
        ----------
        records : int, optional
            The live records, when a read from the first one to the end has
            counted them; None counts them once (a read of no columns).

        Returns
        -------
        dict
            What :func:`zuved.read_meta` gives.
        """
        if records is not None:
            self._records = records
        info = self._info
        length = info["record_length"]
        size = info["data_file_size"]
        return {
            "columns": self.meta,
            "record_length": length,
            "data_file_size": size,
            "record_slots": size // length if length else None,
            "records": self._record_count(),
            "definition_path": info["definition_path"],
            "data_path": info["data_path"],
            "encoding": self._encoding,
            "filter": info["filter_name"],
        }

    def to_dataframe(self, columns=None, limit=None, empty_as_null=None):
        """The records from the current position on as a DataFrame.

        Parameters
        ----------
        columns : list of str, optional
            Only these columns, in this order (as for
            :func:`zuved.read_dataframe`).
        limit : int, optional
            At most this many records.
        empty_as_null : bool, optional
            As for :func:`zuved.read_dataframe`; by default as the reader
            was opened.

        Returns
        -------
        pandas.DataFrame
            Its index starts at 0; ``attrs["zuved"]`` is what
            :func:`zuved.read_meta` gives.

        Raises
        ------
        zuved.DamagedRecordError, zuved.InvalidDateError
            As for :func:`zuved.read_dataframe`.
        """
        whole = self.position() == (0, 0) and limit is None
        result = self._read(columns, limit, empty_as_null=empty_as_null)
        frame = _frame.dataframe(result["names"], result["columns"], result["rows"])
        frame.attrs["zuved"] = self.describe(result["rows"] if whole else None)
        return frame


def _warn_if_lenient(database, name):
    """The lenient open's one warning, when it changed anything."""
    warning = database.lenient_warning(name)
    if warning is not None:
        warn(warning)


def open(path, *, encoding="cp437", dates="iso", date_order="mdy",
         century_pivot=DEFAULT_CENTURY_PIVOT, invalid_dates="raise", on_damaged="raise",
         threads=None, lenient=False, empty_as_null=False):
    """Opens a database to read it record by record or in parts.

    Parameters
    ----------
    path : str or os.PathLike
        The definition file (``CUST.DBA``); its data file, the same name
        with the extension "dbm", is found beside it, ignoring case.
    encoding, dates, date_order, century_pivot, invalid_dates, on_damaged, threads, lenient,
    empty_as_null
        As for :func:`zuved.read_dataframe`.

    Returns
    -------
    Reader
        The open database, also a context manager.

    Raises
    ------
    zuved.OpenError
        The database cannot be opened (a subclass says why).
    zuved.FilterError
        The filter library cannot be used.

    Examples
    --------
    >>> with zuved.open("CUST.DBA") as db:
    ...     print(db.columns)
    ...     for record in db:
    ...         print(record[0], record[1])
    ['Customer', 'Orders', 'Balance', 'Since', 'Status']
    Ada Lovelace 12
    Blaise Pascal 3
    Grace Hopper None
    """
    path = arg.path("path", path)
    encoding = arg.code_page(encoding)
    database = Database.open_path(the_filter(), path, encoding, arg.flag("lenient", lenient))
    _warn_if_lenient(database, path)
    return Reader(database, path, encoding, dates, date_order, century_pivot, invalid_dates,
                  on_damaged, threads, empty_as_null)


def open_bytes(files, name, *, encoding="cp437", dates="iso", date_order="mdy",
               century_pivot=DEFAULT_CENTURY_PIVOT, invalid_dates="raise", on_damaged="raise",
               lenient=False, empty_as_null=False):
    """Opens a database held in memory.

    Parameters
    ----------
    files : mapping of str to bytes
        The files by name (``{"CUST.DBA": b"...", "CUST.dbm": b"..."}``); a
        name's part up to its last "/" is its directory.
    name : str
        The definition file's name; its data file is found among ``files``
        in its directory, ignoring case.
    encoding, dates, date_order, century_pivot, invalid_dates, on_damaged, lenient,
    empty_as_null
        As for :func:`zuved.read_dataframe`.

    Returns
    -------
    Reader
        The open database, read on one thread.

    Raises
    ------
    zuved.OpenError
        The database cannot be opened (a subclass says why).

    Examples
    --------
    >>> from pathlib import Path
    >>> files = {name: Path(name).read_bytes() for name in ("CUST.DBA", "CUST.dbm")}
    >>> zuved.open_bytes(files, "CUST.DBA").to_dataframe().shape
    (3, 5)
    """
    arg.path("name", arg.text("name", name))
    encoding = arg.code_page(encoding)
    if not hasattr(files, "items"):
        raise TypeError(f"files must map file names to bytes, not {type(files).__name__}")
    blobs = {}
    for k, v in files.items():
        arg.path("each file name", arg.text("each file name", k))
        if not isinstance(v, (bytes, bytearray, memoryview)):
            raise TypeError(f"the file {k!r} must be bytes, not {type(v).__name__}")
        blobs[k] = bytes(v)
    database = Database.open_memory(the_filter(), blobs, str(name), encoding,
                                    arg.flag("lenient", lenient))
    del blobs
    _warn_if_lenient(database, str(name))
    return Reader(database, str(name), encoding, dates, date_order, century_pivot, invalid_dates,
                  on_damaged, None, empty_as_null)
