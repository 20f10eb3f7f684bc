"""A database read into DataFrames piece by piece: one document kept open,
each piece read from where the last one ended, so that memory holds one
piece at a time."""

import copy

from . import _arguments as arg
from . import _frame


class ChunkReader:
    """DataFrames of a database, piece by piece, their index running on
    from one piece to the next.

    :func:`zuved.read_dataframe` gives one for ``chunksize=`` or
    ``iterator=True``. Iterating gives pieces of ``chunksize`` records (the
    last one shorter; all that remain when there is no ``chunksize``); it is
    a context manager that closes the database at its end, and the database
    is closed when the last piece has been read.

    Examples
    --------
    >>> with zuved.read_dataframe("CUST.DBA", iterator=True) as pieces:
    ...     first = pieces.get_chunk(2)
    ...     rest = pieces.read()
    >>> list(first.index), list(rest.index)
    ([0, 1], [2])
    """

    def __init__(self, reader, *, columns, chunksize, nrows, skiprows, index_col,
                 choices_as_text):
        self._reader = reader
        self._columns = columns
        self._chunksize = chunksize
        self._left = nrows  # None: no limit
        self._index_col = index_col
        self._choices_as_text = choices_as_text
        self._delivered = 0  # records in the pieces given
        self._skipped = 0
        self._ended = False
        self._meta = reader.describe()
        # A piece of no records: the columns are checked before any is read,
        # and read() has its columns and types once none remain.
        self._empty_frame = self._frame(reader._read(columns, 0))
        if skiprows:
            result = reader._read(columns=[], limit=skiprows)
            self._skipped = result["rows"]
            self._ended = self._skipped < skiprows

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __iter__(self):
        return self

    def __next__(self):
        return self.get_chunk()

    def close(self):
        """Closes the database; no piece can be read afterwards."""
        self._ended = True
        if self._reader is not None:
            self._reader.close()
            self._reader = None

    def _piece(self, nrows):
        """The next ``nrows`` records (None: all that remain), or None when
        none remain."""
        if self._ended or self._reader is None:
            return None
        want = self._left if nrows is None else (
            nrows if self._left is None else min(nrows, self._left))
        if want == 0:
            self.close()
            return None
        result = self._reader._read(self._columns, want,
                                    rows_before=self._skipped + self._delivered)
        rows = result["rows"]
        frame = self._frame(result)
        self._delivered += rows
        if self._left is not None:
            self._left -= rows
        if want is None or rows < want or self._left == 0:
            self.close()
        if rows == 0:
            return None
        return frame

    def _frame(self, result):
        frame = _frame.dataframe(result["names"], result["columns"], result["rows"],
                                 self._delivered, self._choices_as_text)
        frame.attrs["zuved"] = copy.deepcopy(self._meta)
        if self._index_col is not None:
            frame = _frame.set_index(frame, self._index_col)
        return frame

    def read(self, nrows=None):
        """The next records as one DataFrame.

        Parameters
        ----------
        nrows : int, optional
            At most this many records; None (the default) reads all that
            remain.

        Returns
        -------
        pandas.DataFrame
            The records, its index running on from the last piece; empty
            (with the columns) once none remain.

        Raises
        ------
        zuved.DamagedRecordError, zuved.InvalidDateError
            As for :func:`zuved.read_dataframe`, for the records of this
            piece.
        """
        nrows = arg.count("nrows", nrows)
        frame = self._piece(nrows) if nrows != 0 else None
        if frame is None:
            frame = self._empty()
        return frame

    def get_chunk(self, size=None):
        """The next piece, as ``pandas.read_csv``'s readers give it.

        Parameters
        ----------
        size : int, optional
            Its records at most; None (the default) takes ``chunksize``, or
            all that remain without one.

        Returns
        -------
        pandas.DataFrame

        Raises
        ------
        StopIteration
            No records remain.
        """
        size = self._chunksize if size is None else arg.whole("size", size, 1, 2**64 - 1)
        frame = self._piece(size)
        if frame is None:
            raise StopIteration
        return frame

    def _empty(self):
        """A frame of no rows with the columns and types of the pieces."""
        frame = self._empty_frame.copy()
        frame.attrs["zuved"] = copy.deepcopy(self._meta)
        return frame
