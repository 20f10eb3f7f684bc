"""Read "DataEase 4.x" databases straight into pandas.

>>> import zuved
>>> frame = zuved.read_dataframe("CUST.DBA")
>>> meta = zuved.read_meta("CUST.DBA")
>>> with zuved.open("CUST.DBA") as db:
...     for record in db:
...         print(record)
"""

import os
import threading
import warnings

from . import _frame
from ._zuved import Database as _Database
from ._zuved import Filter as _Filter
from ._zuved import ReadOptions as _ReadOptions
from ._version import __version__
from .errors import (
    CannotOpenFileError,
    DamagedRecordError,
    DefinitionEmptyError,
    Error,
    FilterError,
    FilterNotLoadableError,
    InvalidDateError,
    NoDataFileError,
    NotDataEaseError,
    NotTheFilterError,
    OpenError,
    OutOfMemoryError,
    UnknownOpenResultError,
)

__all__ = [
    "read_dataframe", "read_meta", "open", "open_bytes", "Reader",
    "Error", "FilterError", "FilterNotLoadableError", "NotTheFilterError",
    "OpenError", "CannotOpenFileError", "DefinitionEmptyError", "NotDataEaseError",
    "NoDataFileError", "UnknownOpenResultError", "OutOfMemoryError",
    "DamagedRecordError", "InvalidDateError",
]

_FILTER_FILE = "libzuved_oza.so"
_filter = None
_filter_lock = threading.Lock()


def _the_filter():
    """The filter library: $ZUVED_FILTER if set, else the one beside this
    package. Loaded once and shared by every document."""
    global _filter
    with _filter_lock:
        if _filter is None:
            path = os.environ.get("ZUVED_FILTER") or os.path.join(
                os.path.dirname(os.path.abspath(__file__)), _FILTER_FILE)
            _filter = _Filter(path)
        return _filter


def _check_choice(name, value, allowed):
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    if value not in allowed:
        raise ValueError(f"{name} must be " + " or ".join(f'"{a}"' for a in allowed))


_WORD = 2**32 - 1  # positions and counts are 32-bit words


def _check_whole(name, value, lowest, highest=None):
    """A whole number in [lowest, highest]: an int (or an integer type such
    as numpy's), never a bool, a float or a text."""
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")
    value = value.__index__()
    if value < lowest or (highest is not None and value > highest):
        bound = f"at least {lowest}" if highest is None else f"from {lowest} to {highest}"
        raise ValueError(f"{name} must be {bound}, not {value}")
    return value


def _check_text(name, value):
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    return value


def _check_columns(columns):
    if columns is None:
        return None
    if isinstance(columns, (str, bytes)):
        raise TypeError("columns must be a list of column names, not a single "
                        f"{type(columns).__name__}")
    try:
        names = list(columns)
    except TypeError:
        raise TypeError(f"columns must be a list of column names, not "
                        f"{type(columns).__name__}") from None
    for c in names:
        _check_text("each of columns", c)
    return names


class Reader:
    """An open database; make one with :func:`zuved.open` or
    :func:`zuved.open_bytes`.

    ``columns`` lists the column names. Iterating gives the records from
    the current position as tuples of Python values (int, float, str,
    ``datetime.date``, ``datetime.time`` or None). ``position()`` returns
    the library's position words, which ``seek()`` takes back, and
    ``to_dataframe()`` reads from the current position on.
    """

    def __init__(self, database, name, encoding="cp437", dates="iso",
                 date_order="mdy", century_pivot=50, invalid_dates="raise", on_damaged="raise",
                 threads=None):
        _check_text("encoding", encoding)
        _check_choice("dates", dates, ("iso", "text"))
        _check_choice("date_order", date_order, ("mdy", "dmy", "ymd"))
        century_pivot = _check_whole("century_pivot", century_pivot, 0, 100)
        self._threads = 0 if threads is None else _check_whole("threads", threads, 1, 1024)
        _check_choice("invalid_dates", invalid_dates, ("raise", "nat"))
        _check_choice("on_damaged", on_damaged, ("raise", "stop"))
        self._db = database
        self._name = name
        self._info = database.info()
        self._encoding = encoding
        self._dates = dates
        self._date_order = date_order
        self._century_pivot = century_pivot
        self._invalid_dates = invalid_dates
        self._on_damaged = on_damaged
        self._meta = database.columns(encoding)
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
        """The columns' descriptions, as :func:`read_meta` gives them."""
        return [dict(c) for c in self._meta]

    @property
    def definition_path(self):
        return self._info["definition_path"]

    @property
    def data_path(self):
        return self._info["data_path"]

    def position(self):
        """The position words (record position, record count) at which the
        next read begins."""
        return self._database().position()

    def seek(self, position):
        """Goes back to a position that :meth:`position` returned."""
        try:
            record_pos, record_count = position
        except (TypeError, ValueError):
            raise TypeError("position must be a pair (record position, record count) as "
                            "position() returns it") from None
        record_pos = _check_whole("the record position", record_pos, 0, _WORD)
        record_count = _check_whole("the record count", record_count, 0, _WORD)
        size = self._info["data_file_size"]
        if record_pos > size:
            raise ValueError(f"position {record_pos} lies past the end of the data file "
                             f"({size} bytes)")
        self._database().seek((record_pos, record_count))
        self._ended = False

    def _read(self, columns=None, limit=None, one_record=False, first_record=None,
              record_slots=None, rows_before=0, piece_records=0, check=True):
        """The read as the extension gives it; ``first_record`` and
        ``record_slots`` read that range of record slots as its part of the
        whole table's read, after ``rows_before`` of its rows. ``check``:
        raise or warn for what it tells (see _check)."""
        options = _ReadOptions()
        options.first_record = first_record
        options.record_slots = record_slots
        options.rows_before = rows_before
        options.piece_records = piece_records
        options.one_record = one_record
        options.encoding = self._encoding
        options.columns = _check_columns(columns)
        if limit is not None:
            options.limit = _check_whole("limit", limit, 0, 2**64 - 1)
        options.iso_dates = self._dates == "iso"
        options.date_order = self._date_order
        options.century_pivot = int(self._century_pivot)
        options.threads = self._threads
        options.database = self._name
        result = self._database().read(options)
        if check:
            self._check(result)
        return result

    def _check(self, result):
        """Raises or warns for a read that fell short (a damaged record, a
        data file that shrank, reading that stopped before the end) and for
        values that are not dates, as the command reports them."""
        db = self._name
        data = self._info["data_path"] or db
        message = result["shortfall"]
        if message is not None:
            if self._on_damaged == "raise":
                raise DamagedRecordError(message, data)
            warnings.warn(message, RuntimeWarning, stacklevel=4)
        if result["end_mark_warning"] is not None:
            warnings.warn(result["end_mark_warning"], RuntimeWarning, stacklevel=4)
        if result["unmapped"] is not None:
            warnings.warn(f"{db}: {result['unmapped']}; name the database's code page with "
                          "encoding=", RuntimeWarning, stacklevel=4)
        invalid = result["invalid_dates"]
        if invalid:
            what = f"{invalid} date was" if invalid == 1 else f"{invalid} dates were"
            if self._invalid_dates == "raise":
                raise InvalidDateError(
                    f"{db}: {what} not a calendar date or time of the day "
                    "(invalid_dates=\"nat\" reads them as NaT, dates=\"text\" as delivered)", data)
            warnings.warn(f"{db}: {what} not a calendar date or time of the day and became NaT",
                          RuntimeWarning, stacklevel=4)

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

    def to_dataframe(self, columns=None, limit=None):
        """The records from the current position on (at most ``limit``, only
        ``columns`` in that order) as a pandas DataFrame."""
        result = self._read(columns, limit)
        return _frame.dataframe(result["names"], result["columns"], result["rows"])


def _warn_if_lenient(database, name):
    """The lenient open's one warning, when it changed anything."""
    warning = database.lenient_warning(name)
    if warning is not None:
        warnings.warn(warning, RuntimeWarning, stacklevel=3)


def open(path, *, encoding="cp437", dates="iso", date_order="mdy", century_pivot=50,
         invalid_dates="raise", on_damaged="raise", threads=None, lenient=False):
    """Opens the database whose definition file is ``path`` (its data file,
    the same name with the extension "dbm", is found beside it, ignoring
    case). Returns a :class:`Reader`, also a context manager. The options
    are those of :func:`read_dataframe`."""
    path = os.fspath(path)
    _check_text("encoding", encoding)
    database = _Database.open_path(_the_filter(), path, encoding, bool(lenient))
    _warn_if_lenient(database, path)
    return Reader(database, path, encoding, dates, date_order, century_pivot, invalid_dates,
                  on_damaged, threads)


def open_bytes(files, name, *, encoding="cp437", dates="iso", date_order="mdy",
               century_pivot=50, invalid_dates="raise", on_damaged="raise", lenient=False):
    """Opens a database held in memory: ``files`` maps file names to their
    bytes (``{"CUST.DBA": b"...", "CUST.dbm": b"..."}``) and ``name`` is the
    definition file's; the data file is found by name, ignoring case.
    Returns a :class:`Reader`."""
    _check_text("name", name)
    _check_text("encoding", encoding)
    if not hasattr(files, "items"):
        raise TypeError(f"files must map file names to bytes, not {type(files).__name__}")
    blobs = {}
    for k, v in files.items():
        _check_text("each file name", k)
        if not isinstance(v, (bytes, bytearray, memoryview)):
            raise TypeError(f"the file {k!r} must be bytes, not {type(v).__name__}")
        blobs[k] = bytes(v)
    database = _Database.open_memory(_the_filter(), blobs, str(name), encoding, bool(lenient))
    del blobs
    _warn_if_lenient(database, str(name))
    return Reader(database, str(name), encoding, dates, date_order, century_pivot, invalid_dates,
                  on_damaged)


def read_dataframe(path, *, encoding="cp437", columns=None, limit=None, dates="iso",
                   date_order="mdy", century_pivot=50, invalid_dates="raise",
                   on_damaged="raise", threads=None, lenient=False):
    """Reads a database into a pandas DataFrame, one column per field.

    path           the definition file (``CUST.DBA``); the data file is found beside it.
    encoding       the code page of the text: "cp437" (default), "raw" (bytes kept,
                   those that are not UTF-8 as lone surrogates) or any single-byte
                   code page iconv knows ("cp850", "cp865", ...).
    columns        only these columns, in this order (a name matches exactly, else the
                   one column it matches ignoring ASCII case); None for all.
    limit          at most this many records.
    dates          "iso": date columns become datetime64[ns] (NaT where empty);
                   "text": they stay as the database shows them ("12/10/85").
    date_order     "mdy" (default), "dmy" or "ymd": the order the dates were kept in.
    century_pivot  a two-digit year below it is 20YY, any other 19YY (default 50).
    invalid_dates  "raise" (default): a date or time that is not a calendar date or
                   time of the day raises InvalidDateError; "nat": it becomes NaT
                   (None for times), counted in a RuntimeWarning.
    on_damaged     "raise" (default): a damaged record, a data file that shrank
                   while it was read, or reading that stopped before the end of the
                   data file where there is no end mark (a record cut short), raises
                   DamagedRecordError; "stop": the records before it are returned,
                   with a RuntimeWarning.
    threads        how many threads read the data file at once, each its own parts
                   of it into columns of its own (default: one per core this process
                   may run on; 1 reads in the calling thread alone). A database in memory is
                   read in one thread, and so is a read that does not begin at the
                   first record.
    lenient        True: a definition file whose field classes the filter refuses
                   (5 and more) is read with them as 0, in memory (the file is not
                   changed), with a RuntimeWarning naming them; any other reason for
                   a refusal still raises. A refusal that it would read says so.

    Types: integers Int32 (<NA> where empty); floats float64 with the full stored
    value; text and digit strings str, as the database shows them; choices
    Categorical over the field's choice texts in their order; dates
    datetime64[ns]; times datetime.time. Errors are
    zuved.Error subclasses carrying ``path``.
    """
    with open(path, encoding=encoding, dates=dates, date_order=date_order,
              century_pivot=century_pivot, invalid_dates=invalid_dates,
              on_damaged=on_damaged, threads=threads, lenient=lenient) as db:
        return db.to_dataframe(columns=columns, limit=limit)


def read_meta(path, *, encoding="cp437", lenient=False):
    """Describes a database without reading its records into a DataFrame.

    Returns a dict: ``columns``, a list with one dict per column (``name``,
    ``kind`` one of integer, float, text, digits, choice, date, time, empty;
    ``value_kind`` as the filter delivers it; ``width`` the display width;
    ``decimals`` for floats; ``data_length``; ``digits`` the layout of a digit
    string, ``{"format": "plain"|"dashed"|"phone"|"mask"|"none", "mask": ...}``;
    ``choices`` the texts of a choice column), ``record_length``,
    ``data_file_size``, ``record_slots`` (records the data file has room for,
    deleted ones included), ``records`` (live records), ``definition_path`` and
    ``data_path`` as resolved, and ``filter``.

    A choice column's texts are its field's choice list in the definition
    file, in their order (None for other columns). ``lenient`` as for
    :func:`read_dataframe`.
    """
    with open(path, encoding=encoding, dates="text", on_damaged="stop", lenient=lenient) as db:
        meta = db.meta
        # The records are counted, not read into columns.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            result = db._read(columns=[])
        info = db._info
        length = info["record_length"]
        size = info["data_file_size"]
        return {
            "columns": meta,
            "record_length": length,
            "data_file_size": size,
            "record_slots": size // length if length else None,
            "records": result["rows"],
            "definition_path": info["definition_path"],
            "data_path": info["data_path"],
            "filter": info["filter_name"],
        }
