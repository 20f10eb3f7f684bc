"""Read "DataEase 4.x" databases straight into pandas.

Examples
--------
>>> import zuved
>>> frame = zuved.read_dataframe("CUST.DBA")
>>> meta = zuved.read_meta("CUST.DBA")
>>> with zuved.open("CUST.DBA") as db:
...     for record in db:
...         print(record)
('Ada Lovelace', 12, 1520.75, datetime.date(1985, 12, 10), 'Active')
('Blaise Pascal', 3, -42.1, datetime.date(1998, 3, 1), 'On hold')
('Grace Hopper', None, 99.99, None, None)
"""

from ._chunks import ChunkReader
from ._read import check, read_dataframe, read_meta
from ._reader import Reader, open, open_bytes
from ._version import __version__
from .errors import (
    CannotOpenFileError,
    DamagedRecordError,
    DatabaseChangedError,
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
    "read_dataframe", "read_meta", "check", "open", "open_bytes", "Reader", "ChunkReader",
    "Error", "FilterError", "FilterNotLoadableError", "NotTheFilterError",
    "OpenError", "CannotOpenFileError", "DefinitionEmptyError", "NotDataEaseError",
    "NoDataFileError", "UnknownOpenResultError", "OutOfMemoryError",
    "DamagedRecordError", "DatabaseChangedError", "InvalidDateError",
]
