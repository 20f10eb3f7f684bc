# Type stubs of the zuved package.
import datetime
import os
from typing import Any, Iterator, Literal, Mapping, Optional, Sequence, Union

import pandas

from .errors import (
    CannotOpenFileError as CannotOpenFileError,
    DamagedRecordError as DamagedRecordError,
    DatabaseChangedError as DatabaseChangedError,
    DefinitionEmptyError as DefinitionEmptyError,
    Error as Error,
    FilterError as FilterError,
    FilterNotLoadableError as FilterNotLoadableError,
    InvalidDateError as InvalidDateError,
    NoDataFileError as NoDataFileError,
    NotDataEaseError as NotDataEaseError,
    NotTheFilterError as NotTheFilterError,
    OpenError as OpenError,
    OutOfMemoryError as OutOfMemoryError,
    UnknownOpenResultError as UnknownOpenResultError,
)

__version__: str
__all__: list[str]

_Path = Union[str, os.PathLike[str]]
_Dates = Literal["iso", "text"]
_DateOrder = Literal["mdy", "dmy", "ymd"]
_Invalid = Literal["raise", "nat"]
_OnDamaged = Literal["raise", "stop"]
_Value = Union[int, float, str, datetime.date, datetime.time, None]
Position = tuple[int, int]

class Reader:
    @property
    def columns(self) -> list[str]: ...
    @property
    def meta(self) -> list[dict[str, Any]]: ...
    @property
    def definition_path(self) -> str: ...
    @property
    def data_path(self) -> str: ...
    def __enter__(self) -> "Reader": ...
    def __exit__(self, *exc: object) -> bool: ...
    def close(self) -> None: ...
    def position(self) -> Position: ...
    def seek(self, position: Position) -> None: ...
    def describe(self, records: Optional[int] = ...) -> dict[str, Any]: ...
    def __iter__(self) -> Iterator[tuple[_Value, ...]]: ...
    def __next__(self) -> tuple[_Value, ...]: ...
    def to_dataframe(self, columns: Optional[Sequence[str]] = ...,
                     limit: Optional[int] = ...,
                     empty_as_null: Optional[bool] = ...) -> pandas.DataFrame: ...

class ChunkReader:
    def __enter__(self) -> "ChunkReader": ...
    def __exit__(self, *exc: object) -> bool: ...
    def __iter__(self) -> Iterator[pandas.DataFrame]: ...
    def __next__(self) -> pandas.DataFrame: ...
    def close(self) -> None: ...
    def read(self, nrows: Optional[int] = ...) -> pandas.DataFrame: ...
    def get_chunk(self, size: Optional[int] = ...) -> pandas.DataFrame: ...

def open(path: _Path, *, encoding: str = ..., dates: _Dates = ..., date_order: _DateOrder = ...,
         century_pivot: int = ..., invalid_dates: _Invalid = ...,
         on_damaged: _OnDamaged = ..., threads: Optional[int] = ...,
         lenient: bool = ..., empty_as_null: bool = ...) -> Reader: ...
def open_bytes(files: Mapping[str, bytes], name: str, *, encoding: str = ...,
               dates: _Dates = ..., date_order: _DateOrder = ..., century_pivot: int = ...,
               invalid_dates: _Invalid = ..., on_damaged: _OnDamaged = ...,
               lenient: bool = ..., empty_as_null: bool = ...) -> Reader: ...
def read_dataframe(path: _Path, *, encoding: str = ..., columns: Optional[Sequence[str]] = ...,
                   usecols: Optional[Sequence[str]] = ..., limit: Optional[int] = ...,
                   nrows: Optional[int] = ..., skiprows: Optional[int] = ...,
                   index_col: Union[str, int, None] = ..., chunksize: Optional[int] = ...,
                   iterator: bool = ..., dates: _Dates = ..., convert_dates: bool = ...,
                   date_order: _DateOrder = ..., century_pivot: int = ...,
                   invalid_dates: _Invalid = ..., convert_categoricals: bool = ...,
                   on_damaged: _OnDamaged = ..., threads: Optional[int] = ...,
                   lenient: bool = ...,
                   empty_as_null: bool = ...) -> Union[pandas.DataFrame, ChunkReader]: ...
def read_meta(path: _Path, *, encoding: str = ..., lenient: bool = ...) -> dict[str, Any]: ...
def check(path: _Path, *, encoding: str = ...) -> dict[str, Any]: ...
